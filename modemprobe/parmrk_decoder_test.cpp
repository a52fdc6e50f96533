/*
 * Feeds each case's raw reads through one ParmrkDecoder, in order. It then checks the collected
 * data and the error flags for plain text, an escaped 0xFF, a framing mark, a break, and marks
 * split across reads.
 */
#include "modemprobe/parmrk_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modemprobe {
namespace {

TEST(ParmrkDecoderTest, UndoesTheMarksAndNotesFramingErrorsAndBreaks) {
  struct Case {
    std::vector<std::string> reads;  // the raw bytes, read by read
    std::string data;
    bool framing, brk;
  };
  // Strings that hold 0x00 are built with an explicit length, because the literal would otherwise
  // end at that byte. Each literal is also split after a hex escape so the letter after it is not
  // read as another hex digit.
  const std::vector<Case> cases = {
      {{"ATZ\r"}, "ATZ\r", false, false},
      {{std::string("a\xFF\xFF"
                    "b",
                    4)},
       std::string("a\xFF"
                   "b",
                   3),
       false,
       false},
      {{std::string("a\xFF\x00"
                    "Xb",
                    5)},
       "aXb",
       true,
       false},
      {{std::string("a\xFF\x00\x00"
                    "b",
                    5)},
       std::string("a\x00"
                   "b",
                   3),
       false,
       true},
      {{std::string("a\xFF", 2), std::string("\x00", 1), std::string("Xb", 2)}, "aXb", true, false},
      {{std::string("a\xFF", 2), std::string("\xFF"
                                             "b",
                                             2)},
       std::string("a\xFF"
                   "b",
                   3),
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reads));
    ParmrkDecoder decoder;
    std::vector<uint8_t> out(16);
    size_t count = 0;
    LineErrors errors;
    for (const std::string& read : c.reads) {
      decoder.Decode(std::span(reinterpret_cast<const uint8_t*>(read.data()), read.size()), out, &count, &errors);
    }
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(count)), c.data);
    EXPECT_EQ(errors.framing, c.framing);
    EXPECT_EQ(errors.brk, c.brk);
    // Decode never sets overrun, so it stays false in every case.
    EXPECT_FALSE(errors.overrun);
  }
}

}  // namespace
}  // namespace modemprobe
