/*
 * Checks temporary files against a scratch directory. A file is unlinked when its object dies
 * unless PutInPlace renamed it. An exit() in a forked child removes the registered file. The stale
 * sweep removes only correctly named files that no flock holds.
 */
#include "installer/temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "installer/temp_dir.h"

namespace installer {
namespace {

// Sorted so the comparisons do not depend on the order the directory is listed in.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TempFileTest, IsRemovedUnlessPutInPlace) {
  TempDir dir;
  int err = 0;
  {
    auto temp = TempFile::Create(dir.path(), &err);
    ASSERT_TRUE(temp) << err;
    EXPECT_TRUE(IsTempFileName(std::filesystem::path(temp->path()).filename().string()));
  }
  EXPECT_TRUE(Names(dir.path()).empty());

  auto temp = TempFile::Create(dir.path(), &err);
  ASSERT_TRUE(temp);
  ASSERT_EQ(::write(temp->fd(), "new", 3), 3);
  EXPECT_EQ(temp->PutInPlace(dir / "TARGET"), 0);
  temp.reset();
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"TARGET"});
  EXPECT_EQ(TempDir::Read(dir / "TARGET"), "new");
}

TEST(TempFileTest, AnEndThroughExitRemovesTheFilesInUse) {
  TempDir dir;
  pid_t pid = ::fork();
  if (pid == 0) {
    int err = 0;
    auto temp = TempFile::Create(dir.path(), &err);
    // As Quit does: exit() with the file still open.
    std::exit(temp ? 1 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(TempFileTest, TheSweepRemovesOnlyLeftoversNobodyHolds) {
  TempDir dir;
  TempDir::Write(dir / ".BLSETUP-abc123", "left by a killed run");
  // Same prefix but not 9 + 6 characters long, so IsTempFileName rejects it and it stays.
  TempDir::Write(dir / ".BLSETUP-longer-name", "not ours");
  TempDir::Write(dir / "AUTOEXEC.BAT", "REM\r\n");
  int err = 0;
  auto live = TempFile::Create(dir.path(), &err);
  ASSERT_TRUE(live);
  std::string live_name = std::filesystem::path(live->path()).filename();

  RemoveStaleTempFiles(dir.path());

  std::vector<std::string> expected = {".BLSETUP-longer-name", live_name, "AUTOEXEC.BAT"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  // The swept-around live file is still usable and can still replace an existing target.
  EXPECT_EQ(live->PutInPlace(dir / "AUTOEXEC.BAT"), 0);
}

}  // namespace
}  // namespace installer
