/*
 * Tests the trusted walk on real files in a fresh temporary directory per test. Helpers write
 * files, make directories and plant symbolic links with a chosen owner. Each test then walks or
 * opens paths and compares the errno code, the entry's fields or the file's text. Tests that need
 * another uid's file or link skip unless the effective user is root.
 */
#include "hostio/host/trusted_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace hostio {
namespace {

// Links of another user need root to make (lchown); the uid need not exist.
constexpr uid_t kOtherUser = 65534;

class TrustedOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X's in place, so the string's own buffer is passed, and dir_ takes
    // the name of the directory it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "trusted-open-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string At(const std::string& name) const { return dir_ + "/" + name; }
  // The owner defaults to the effective user, so chown is then a no-op that needs no root; a gid
  // of -1 leaves the group alone.
  void Write(const std::string& name, const std::string& text, uid_t owner = ::geteuid()) {
    std::ofstream(At(name), std::ios::binary) << text;
    ASSERT_EQ(::chown(At(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The target is stored as given, so a relative target is read from dir_, where the link lives;
  // lchown changes the link's own owner, not its target's.
  void Link(const std::string& target, const std::string& name, uid_t owner = ::geteuid()) {
    ASSERT_EQ(::symlink(target.c_str(), At(name).c_str()), 0);
    ASSERT_EQ(::lchown(At(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  }
  void MakeDir(const std::string& name, uid_t owner = ::geteuid()) {
    ASSERT_EQ(::mkdir(At(name).c_str(), 0777), 0);
    ASSERT_EQ(::chown(At(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
  }

  std::string dir_;
};

TEST_F(TrustedOpenTest, FollowsOnlyLinksOfTheUserOrLeadingToTheLinkOwnersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  Write("mine", "root's");
  Write("theirs", "other's", kOtherUser);
  MakeDir("rootdir");
  Write("rootdir/inside", "root's inside");
  MakeDir("otherdir", kOtherUser);
  Write("otherdir/inside", "other's inside", kOtherUser);
  Link("mine", "own-link");
  Link(At("mine"), "own-absolute-link");
  // Another user's link to root's file must be refused; the next link leads to its own owner's
  // file and may be followed.
  Link("mine", "other-link-to-root", kOtherUser);
  Link("theirs", "other-link-to-theirs", kOtherUser);
  Link("rootdir", "other-dirlink-to-root", kOtherUser);
  Link("otherdir", "other-dirlink-to-theirs", kOtherUser);
  Link("other-link-to-root", "own-link-to-other-link");
  Link("own-link", "other-link-to-own-link", kOtherUser);

  struct Case {
    const char* path;
    int error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"mine", 0, "root's"},
      {"own-link", 0, "root's"},
      {"own-absolute-link", 0, "root's"},
      {"other-link-to-root", EACCES, ""},
      {"other-link-to-theirs", 0, "other's"},
      {"other-dirlink-to-root/inside", EACCES, ""},
      {"other-dirlink-to-theirs/inside", 0, "other's inside"},
      // A chain counts link by link: the other user's link in it still leads to root's file.
      {"own-link-to-other-link", EACCES, ""},
      {"other-link-to-own-link", EACCES, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<UniqueFd> opened = OpenTrusted(AT_FDCWD, At(c.path), O_RDONLY);
    EXPECT_EQ(opened.status().code, c.error);
    EXPECT_EQ(opened.ok() && opened->valid(), c.error == 0);
    if (!opened.ok()) continue;
    char buffer[64] = {};
    // The 64-byte buffer holds every expected text; a failed or empty read compares as an empty
    // string.
    ssize_t n = ::read(opened->get(), buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), c.text);
  }
}

TEST_F(TrustedOpenTest, ARefusedLinkNeitherCutsNorCreatesAnything) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  Write("secret", "root only");
  Link("secret", "planted", kOtherUser);
  Link("new-file", "dangling", kOtherUser);

  EXPECT_EQ(OpenTrusted(AT_FDCWD, At("planted"), O_WRONLY | O_CREAT | O_TRUNC, 0666).status().code, EACCES);
  // Dangling leads nowhere, so following it would create new-file where the link's owner chose.
  EXPECT_EQ(OpenTrusted(AT_FDCWD, At("dangling"), O_WRONLY | O_CREAT | O_TRUNC, 0666).status().code, EACCES);

  // Both refusals must come before any write: secret keeps its text and new-file never appears.
  EXPECT_EQ(Read("secret"), "root only");
  EXPECT_FALSE(std::filesystem::exists(At("new-file")));
}

TEST_F(TrustedOpenTest, AnotherUsersFileSwappedInAfterTheWalkIsNotCut) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  Write("theirs", "other's", kOtherUser);
  Link("theirs", "link", kOtherUser);
  // The link and its target share one owner, so the walk succeeds with required_owner set to that
  // user.
  Result<TrustedEntry> entry = FindTrustedEntry(AT_FDCWD, At("link"));
  ASSERT_EQ(entry.status().code, 0);
  // Between the walk and the open the other user puts root's file there.
  Write("root-file", "root's");
  // Rename swaps root's file in under the same name, so the entry's dir and name now lead to a
  // file of the wrong owner.
  ASSERT_EQ(::rename(At("root-file").c_str(), At("theirs").c_str()), 0);

  // The owner check runs before O_TRUNC may cut, so the open fails and root's text survives.
  EXPECT_EQ(OpenTrustedEntry(*entry, O_WRONLY | O_TRUNC).status().code, EACCES);
  EXPECT_EQ(Read("theirs"), "root's");
}

TEST_F(TrustedOpenTest, TheEntryOfALinkIsItsTargetSoThatAReplacementKeepsTheLink) {
  MakeDir("sub");
  Write("sub/target", "text");
  Link("sub/target", "link");
  Result<TrustedEntry> entry = FindTrustedEntry(AT_FDCWD, At("link"));
  ASSERT_EQ(entry.status().code, 0);
  EXPECT_EQ(entry->name, "target");
  EXPECT_TRUE(entry->exists);
  EXPECT_TRUE(entry->through_link);
  EXPECT_FALSE(entry->required_owner.has_value());

  Write("new", "new text");
  // Renaming into the entry's dir replaces target, not link, so link stays a symbolic link and
  // reads the new text.
  ASSERT_EQ(::renameat(AT_FDCWD, At("new").c_str(), entry->dir.get(), entry->name.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(At("link")));
  EXPECT_EQ(Read("link"), "new text");
}

TEST_F(TrustedOpenTest, MissingNamesLoopsAndFilesOnTheWay) {
  Link("loop-b", "loop-a");
  Link("loop-a", "loop-b");
  Write("file", "x");
  struct Case {
    const char* path;
    int error;
    bool exists;
  };
  // "./file" shows that a "." component is walked as the folder itself.
  const std::vector<Case> cases = {
      {"absent", 0, false},     {"absent-dir/name", ENOENT, false},
      {"loop-a", ELOOP, false}, {"file/name", ENOTDIR, false},
      {"file", 0, true},        {"./file", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Result<TrustedEntry> entry = FindTrustedEntry(AT_FDCWD, At(c.path));
    EXPECT_EQ(entry.status().code, c.error);
    EXPECT_EQ(entry.ok() && entry->exists, c.exists);
  }
}

TEST_F(TrustedOpenTest, CreatesANewFileAndOneBehindTheUsersOwnDanglingLink) {
  Link("made-through-link", "own-dangling");
  // Relative names with AT_FDCWD resolve against the working directory, so it is moved into dir_.
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  for (const char* name : {"NEW.TXT", "own-dangling"}) {
    SCOPED_TRACE(name);
    // The user's own dangling link is followed, so this open creates made-through-link, the link's
    // target.
    Result<UniqueFd> made = OpenTrusted(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
    ASSERT_EQ(made.status().code, 0);
    EXPECT_EQ(::write(made->get(), "ok", 2), 2);
  }
  EXPECT_EQ(Read("NEW.TXT"), "ok");
  EXPECT_EQ(Read("made-through-link"), "ok");
  // Leaves dir_, which TearDown deletes.
  ASSERT_EQ(::chdir("/"), 0);
}

}  // namespace
}  // namespace hostio
