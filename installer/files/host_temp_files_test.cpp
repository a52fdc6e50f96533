/*
 * Tests the temporary-file registry from outside. One test forks a child that exits with its file
 * still open and expects the exit-time cleanup to leave the directory empty. The other seeds a
 * directory with a leftover, a longer name, an ordinary file and a live file, and expects the
 * sweep to take only the leftover.
 */
#include "installer/files/host_temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "installer/testing/temp_dir.h"

namespace installer {
namespace {

// Names are sorted so the comparison does not depend on the order the directory iterator returns
// entries in.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostTempFilesTest, AnEndThroughExitRemovesTheFilesInUse) {
  TempDir dir;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The exit status tells the parent whether the file was made (1) or not (2), so an empty
    // directory cannot pass for a cleanup when nothing was ever created.
    TempFile temp = CreateTempFileIn(dir.path());
    // As Quit does: exit() with the file still open.
    std::exit(temp.fd >= 0 ? 1 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(HostTempFilesTest, TheSweepRemovesOnlyLeftoversNobodyHolds) {
  TempDir dir;
  TempDir::Write(dir / ".BLSETUP-abc123", "left by a killed run");
  TempDir::Write(dir / ".BLSETUP-longer-name", "not ours");
  TempDir::Write(dir / "AUTOEXEC.BAT", "REM\r\n");
  TempFile live = CreateTempFileIn(dir.path());
  ASSERT_GE(live.fd, 0);
  std::string live_name = std::filesystem::path(live.path).filename();
  EXPECT_TRUE(IsTempFileName(live_name));

  RemoveStaleTempFiles(dir.path());

  std::vector<std::string> expected = {".BLSETUP-longer-name", live_name, "AUTOEXEC.BAT"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  RemoveTempFile(live.path);
  ::close(live.fd);
}

}  // namespace
}  // namespace installer
