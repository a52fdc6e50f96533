/*
 * Tests Result with a move-only value, moved out through the rvalue value() overload, with a
 * failure's code and message, and with in-place access to a held string.
 */
#include "hostio/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace hostio {
namespace {

// Both returns rely on Result's implicit constructors, one from a Status and one from the value.
Result<std::unique_ptr<int>> MakeOrFail(bool fail) {
  if (fail) return Status::Error(ENOENT, "no such thing");
  return std::make_unique<int>(7);
}

TEST(ResultTest, HoldsAMoveOnlyValueOrTheErrorThatStandsForIt) {
  Result<std::unique_ptr<int>> made = MakeOrFail(false);
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(made.status().ok());
  std::unique_ptr<int> taken = std::move(made).value();
  EXPECT_EQ(*taken, 7);

  const Result<std::unique_ptr<int>> failed = MakeOrFail(true);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().code, ENOENT);
  EXPECT_EQ(failed.status().message, "no such thing");
}

TEST(ResultTest, GivesAccessToTheValueInPlace) {
  Result<std::string> text = std::string("ATZ");
  text->append("\r");
  EXPECT_EQ(*text, "ATZ\r");
  EXPECT_EQ(text.value().size(), 4U);
}

}  // namespace
}  // namespace hostio
