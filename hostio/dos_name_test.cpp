#include "hostio/dos_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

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
      {"A@", "a`", false},        // '@' and '`' sit 32 apart like letters but are not
      {"[", "{", false},
      {"\xC4", "\xE4", false},    // bytes above 127 are not folded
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
    std::sort(c.entries.begin(), c.entries.end());
    do {
      std::string order;
      for (const std::string& e : c.entries) order += e + " ";
      SCOPED_TRACE(std::string(c.asked) + " in: " + order);
      EXPECT_EQ(PickDosName(c.entries, c.asked), c.picked);
    } while (std::next_permutation(c.entries.begin(), c.entries.end()));
  }
}

class FindDosNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/dos_name_test.XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  std::string dir_;
};

TEST_F(FindDosNameTest, TellsAbsentFromCouldNotLook) {
  Touch("sapout.txt");
  Touch("SAPOUT.TXT");
  std::optional<std::string> found;
  ASSERT_TRUE(FindDosName(dir_, "Sapout.Txt", &found).ok());
  EXPECT_EQ(found, "SAPOUT.TXT");
  ASSERT_TRUE(FindDosName(dir_, "sapout.txt", &found).ok());
  EXPECT_EQ(found, "sapout.txt");

  ASSERT_TRUE(FindDosName(dir_, "..", &found).ok());
  EXPECT_EQ(found, std::nullopt);
  ASSERT_TRUE(FindDosName(dir_, "OTHER.TXT", &found).ok());
  EXPECT_EQ(found, std::nullopt);

  found = "stale";
  Status missing = FindDosName(dir_ + "/none", "SAPOUT.TXT", &found);
  EXPECT_EQ(missing.code, ENOENT);
  EXPECT_EQ(found, std::nullopt);
  Status not_dir = FindDosName(dir_ + "/sapout.txt", "SAPOUT.TXT", &found);
  EXPECT_EQ(not_dir.code, ENOTDIR);
}

}  // namespace
}  // namespace hostio
