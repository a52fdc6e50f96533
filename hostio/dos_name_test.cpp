/*
 * Tests the case folding and the choice among entries against tables, running PickDosName over
 * every order of each entry list. It also tests FindDosName in a real temporary directory,
 * checking that a name that is absent is told apart from a directory that cannot be read.
 */
#include "hostio/dos_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace hostio {
namespace {

TEST(SameIgnoringCaseTest, FoldsOnlyAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"SAPOUT.TXT", "sapout.txt", true},
      {"Sapout.Txt", "sAPOUT.tXT", true},
      {"SAPOUT.TXT", "SAPOUT.TX", false},
      {"A@", "a`", false},  // '@' and '`' sit 32 apart like letters but are not
      {"[", "{", false},
      {"\xC4", "\xE4", false},  // bytes above 127 are not folded
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same);
  }
}

TEST(PickDosNameTest, ChoiceDoesNotDependOnDirectoryOrder) {
  struct Case {
    std::vector<std::string> entries;
    std::string_view asked;
    std::optional<std::string> picked;
  } cases[] = {
      {{"SAPOUT.TXT", "sapout.txt"}, "SAPOUT.TXT", "SAPOUT.TXT"},
      {{"sapout.txt", "SAPOUT.TXT"}, "sapout.txt", "sapout.txt"},
      // No exact spelling: the first in byte order, upper case before lower.
      {{"sapout.txt", "SAPOUT.TXT", "Sapout.txt"}, "sApOuT.tXt", "SAPOUT.TXT"},
      {{"sapout.txt", "Sapout.txt"}, "SAPOUT.TXT", "Sapout.txt"},
      {{"readme", "SAPOUT.TXTX", "SAPOUT.TX"}, "SAPOUT.TXT", std::nullopt},
      {{}, "SAPOUT.TXT", std::nullopt},
  };
  for (Case& c : cases) {
    // next_permutation visits every order only when it starts from sorted order. The do-while also
    // runs the sorted order itself, and runs once for an empty list.
    std::sort(c.entries.begin(), c.entries.end());
    do {
      std::string order;
      for (const std::string& e : c.entries) order += e + " ";
      SCOPED_TRACE(std::string(c.asked) + " in: " + order);
      EXPECT_EQ(PickDosName(c.entries, c.asked), c.picked);
    } while (std::next_permutation(c.entries.begin(), c.entries.end()));
  }
}

// Each test gets its own fresh directory from mkdtemp, and TearDown removes it together with
// everything inside.
class FindDosNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dos_name_test.XXXXXX";
    // mkdtemp fills in the Xs of the template in place, so templ holds the new path afterwards.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  std::string dir_;
};

TEST_F(FindDosNameTest, TellsAbsentFromCouldNotLook) {
  // Two entries that differ only in case: a lookup must pick the exact spelling when there is one,
  // and the first in byte order otherwise.
  Touch("sapout.txt");
  Touch("SAPOUT.TXT");
  // name looked for | the entry that stands for it
  const struct {
    const char* name;
    std::optional<std::string> found;
  } kCases[] = {
      {"Sapout.Txt", "SAPOUT.TXT"}, {"sapout.txt", "sapout.txt"}, {"..", std::nullopt}, {"OTHER.TXT", std::nullopt}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result<std::optional<std::string>> found = FindDosName(dir_, c.name);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, c.found);
  }

  // A missing directory must fail with ENOENT, never be reported as an absent name.
  const Result<std::optional<std::string>> missing = FindDosName(dir_ + "/none", "SAPOUT.TXT");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code, ENOENT);
  // The file touched above serves as a directory that is not one, which must give ENOTDIR.
  const Result<std::optional<std::string>> not_dir = FindDosName(dir_ + "/sapout.txt", "SAPOUT.TXT");
  ASSERT_FALSE(not_dir.ok());
  EXPECT_EQ(not_dir.status().code, ENOTDIR);
}

}  // namespace
}  // namespace hostio
