/*
 * Checks Screen's frame characters, right-edge clipping, scrolling and the attribute dump against
 * fixed bytes and text rows.
 */
#include "installer/screen/screen.h"

#include <gtest/gtest.h>

#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

TEST(ScreenTest, FramesUseTheCodePage437LineCharacters) {
  Screen screen;
  screen.Frame(0, 0, 2, 3, FrameStyle::kSingle, 0x1E);
  screen.Frame(3, 0, 5, 3, FrameStyle::kDouble, 0x1E);
  // The corners are checked both as code page 437 bytes and as converted text rows.
  EXPECT_EQ(screen.at(0, 0).ch, 0xDA);
  EXPECT_EQ(screen.at(2, 3).ch, 0xD9);
  EXPECT_EQ(screen.at(3, 0).ch, 0xC9);
  EXPECT_EQ(screen.at(5, 3).ch, 0xBC);
  EXPECT_EQ(Row(screen, 0), "┌──┐");
  EXPECT_EQ(Row(screen, 1), "│  │");
  EXPECT_EQ(Row(screen, 2), "└──┘");
  EXPECT_EQ(Row(screen, 3), "╔══╗");
  EXPECT_EQ(Row(screen, 4), "║  ║");
  EXPECT_EQ(Row(screen, 5), "╚══╝");
  EXPECT_EQ(screen.at(1, 1).attr, kGreyOnBlack) << "a frame only outlines the area";
}

TEST(ScreenTest, TextIsClippedAtTheRightEdgeAndNeverWraps) {
  Screen screen;
  screen.Put(3, 76, "ABCDEF", 0x0F);
  // Columns 76..79 take "ABCD". "EF" would fall at columns 80 and 81 and is dropped, and row 4
  // stays empty.
  EXPECT_EQ(Row(screen, 3), std::string(76, ' ') + "ABCD");
  EXPECT_EQ(Row(screen, 4), "");
}

TEST(ScreenTest, ScrollingMovesEveryRowUpAndBlanksTheLastOne) {
  Screen screen;
  screen.Put(0, 0, "first", 0x07);
  screen.Put(1, 0, "second", 0x0F);
  screen.Put(24, 0, "last", 0x07);
  screen.ScrollUp(0x07);
  EXPECT_EQ(Row(screen, 0), "second");
  // The attribute moves with the character: "second" keeps 0x0F on row 0.
  EXPECT_EQ(screen.at(0, 0).attr, 0x0F);
  EXPECT_EQ(Row(screen, 23), "last");
  EXPECT_EQ(Row(screen, 24), "");
}

TEST(ScreenTest, AttributesAreDumpedAsRunsPerRow) {
  Screen screen;
  screen.Fill({.top = 0, .left = 21, .bottom = 0, .right = 53}, 0x1E);
  // The 26 characters are row 0's "00:" prefix, three 6-character runs and the newline (22), plus
  // the "01: " that opens row 1. The runs cover 21 + 33 + 26 = 80 columns.
  EXPECT_EQ(screen.AttributesToString().substr(0, 26), "00: 07x21 1Ex33 07x26\n01: ");
}

}  // namespace
}  // namespace installer
