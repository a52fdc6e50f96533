/*
 * Checks lock names for paths directly under /dev, in subfolders of it and outside it. It also
 * checks that lock text reads back through UucpLockOwner, and that malformed numbers or stat text
 * yield nothing.
 */
#include "modemprobe/port_in_use.h"

#include <gtest/gtest.h>

namespace modemprobe {
namespace {

using Names = std::vector<std::string>;

TEST(UucpLockNamesTest, FollowsEachConventionForTheDevicePath) {
  struct Case {
    const char* path;
    Names names;
  };
  for (const Case& c :
       {Case{"/dev/ttyS0", {"ttyS0"}}, Case{"/dev/ttyUSB1", {"ttyUSB1"}}, Case{"/dev/pts/7", {"pts_7", "pts:7", "7"}},
        Case{"/dev/serial/by-id/usb-modem", {"serial_by-id_usb-modem", "serial:by-id:usb-modem", "usb-modem"}},
        Case{"/srv/ports/com1", {"com1"}}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(UucpLockNames(c.path), c.names);
  }
}

TEST(UucpLockTextTest, IsTenColumnsAndALineFeedAndReadsBack) {
  EXPECT_EQ(UucpLockText(4242), "      4242\n");
  EXPECT_EQ(UucpLockOwner(UucpLockText(4242)), 4242);
}

TEST(UucpLockOwnerTest, ReadsTheProcessNumberOrNothing) {
  struct Case {
    const char* text;
    std::optional<long> pid;
  };
  for (const Case& c : {Case{"      1234\n", 1234}, Case{"1234", 1234}, Case{" 77 \r\n", 77}, Case{"", std::nullopt},
                        Case{"\n", std::nullopt}, Case{"12ab\n", std::nullopt}, Case{"0\n", std::nullopt},
                        Case{"-5\n", std::nullopt}, Case{"99999999999999999999999\n", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UucpLockOwner(c.text), c.pid);
  }
}

TEST(DeviceNumbersTest, ParsesTheSysfsText) {
  EXPECT_EQ(ParseDeviceNumbers("4:64\n"), (DeviceNumbers{4, 64}));
  EXPECT_EQ(ParseDeviceNumbers("136:3"), (DeviceNumbers{136, 3}));
  // "-1:2" fails because an unsigned parse takes no sign, and "4:" and ":64" fail on an empty
  // side.
  for (const char* bad : {"", "4", "4:", ":64", "4:x", "a:b", "-1:2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseDeviceNumbers(bad), std::nullopt);
  }
}

TEST(ControllingTerminalTest, DecodesTtyNrAfterTheCommandName) {
  // 34817 = 136:1 (/dev/pts/1); 1049600 = 4:256 with the minor's high bits.
  EXPECT_EQ(ControllingTerminalFromStat("42 (quorix) S 1 42 42 34817 42 4194560 ..."), (DeviceNumbers{136, 1}));
  // The command name itself holds ") (", so only the last ")" marks where the fields begin.
  EXPECT_EQ(ControllingTerminalFromStat("42 (a) b) (c) S 1 42 42 1049600 42"), (DeviceNumbers{4, 256}));
  // The tty_nr field here is 0, meaning no controlling terminal.
  EXPECT_EQ(ControllingTerminalFromStat("42 (quorix) S 1 42 42 0 -1 4194560"), std::nullopt);
  // Only two fields follow the name, short of the five needed to reach tty_nr.
  EXPECT_EQ(ControllingTerminalFromStat("42 (quorix) S 1"), std::nullopt);
  EXPECT_EQ(ControllingTerminalFromStat(""), std::nullopt);
}

TEST(WordsTest, SplitsOnBlanksAndLineEnds) {
  EXPECT_EQ(Words("tty0 ttyS0\n"), (Names{"tty0", "ttyS0"}));
  EXPECT_EQ(Words("  ttyS1\t\n"), (Names{"ttyS1"}));
  // Text of blanks only gives no words at all, not one empty word.
  EXPECT_EQ(Words("\n"), Names{});
}

}  // namespace
}  // namespace modemprobe
