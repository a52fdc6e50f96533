/*
 * Checks pair-to-attribute conversion, including lower case, a missing background, blink and an
 * unknown letter, and that a colour string changes only the pairs it gives.
 */
#include "installer/screen/colour.h"

#include <gtest/gtest.h>

#include <string>

namespace installer {
namespace {

TEST(ColourTest, ColourPairsBecomePcAttributes) {
  const struct {
    const char* pair;
    Attribute attr;
  } cases[] = {
      {"GR+/B", 0x1E}, {"W+/N", 0x0F}, {"GR+/N", 0x0E}, {"W+/R", 0x4F}, {"W+*/N", 0x8F},
      {"GR+", 0x0E},   {"W/N", 0x07},  {"N/W", 0x70},   {"w+/b", 0x1F}, {"BG/RB", 0x53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(ParseColourPair(c.pair), c.attr);
  }
  EXPECT_EQ(ParseColourPair("X/N"), std::nullopt);
}

TEST(ColourTest, AColourStringChangesOnlyThePairsItGives) {
  const auto yellow = ApplyColourString({}, "GR+/B");
  ASSERT_TRUE(yellow);
  EXPECT_EQ(yellow->text, 0x1E);
  EXPECT_EQ(yellow->field, kBlackOnGrey);

  // Starting from 0x4F and 0x1F, the default string resets both values, and its three later pairs
  // change nothing.
  const auto back = ApplyColourString({0x4F, 0x1F}, kDefaultColourString);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, kGreyOnBlack);
  EXPECT_EQ(back->field, kBlackOnGrey);
}

}  // namespace
}  // namespace installer
