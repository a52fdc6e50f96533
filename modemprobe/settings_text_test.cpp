/*
 * Table-driven tests of ParseSettingsText: one checks every parsed field of good texts, the other
 * checks that malformed texts give nothing.
 */
#include "modemprobe/settings_text.h"

#include <gtest/gtest.h>

namespace modemprobe {
namespace {

TEST(SettingsTextTest, ReadsPortSpeedParityDataAndStopBits) {
  struct Case {
    const char* text;
    int port, speed;
    char parity;
    int data, stop;
  };
  // The "com2" case shows lower-case letters are accepted, with the parity letter handed back in
  // upper case.
  for (const Case& c : {Case{"COM1:1200,N,8,1", 1, 1200, 'N', 8, 1}, Case{"COM4:1200,N,8,1", 4, 1200, 'N', 8, 1},
                        Case{"com2:9600,e,7,2", 2, 9600, 'E', 7, 2}, Case{"COM3:300,O,5,1", 3, 300, 'O', 5, 1}}) {
    SCOPED_TRACE(c.text);
    const auto settings = ParseSettingsText(c.text);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->port, c.port);
    EXPECT_EQ(settings->line.speed_bps, c.speed);
    EXPECT_EQ(settings->line.parity, c.parity);
    EXPECT_EQ(settings->line.data_bits, c.data);
    EXPECT_EQ(settings->line.stop_bits, c.stop);
  }
}

TEST(SettingsTextTest, RejectsMalformedTexts) {
  // Each text breaks one rule: port out of 1 to 4, a missing or fifth field, a bad parity letter,
  // data or stop bits out of range, a sign, or a space.
  for (const char* text :
       {"", "COM1", "COM1:", "COM5:1200,N,8,1", "COM0:1200,N,8,1", "LPT1:1200,N,8,1", "COM1 1200,N,8,1",
        "COM1:1200,N,8", "COM1:1200,N,8,1,", "COM1:1200,X,8,1", "COM1:1200,N,9,1", "COM1:1200,N,8,3", "COM1:fast,N,8,1",
        "COM1:0,N,8,1", "COM1:1200,NN,8,1", "COM1:-1200,N,8,1", "COM1:1200, N,8,1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseSettingsText(text).has_value());
  }
}

}  // namespace
}  // namespace modemprobe
