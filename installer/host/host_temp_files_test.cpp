/*
 * Checks the temporary-file registry from outside. One test ends a forked child through exit()
 * while it holds a temporary file and expects the directory to be left empty. Another builds a
 * directory of look-alike entries and expects the stale-file sweep to remove only the one true
 * leftover. A third, run only as root, expects the sweep not to follow a link owned by another
 * user.
 */
#include "installer/host/host_temp_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "installer/testing/temp_dir.h"

namespace installer {
namespace {

// Sorted, so the result can be compared with a sorted list whatever order the directory is read
// in.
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
    // The child forks before any file exists, so only exit-time removal can empty the directory;
    // exit code 1 means creation succeeded, 2 that it failed.
    hostio::Result<TempFile> temp = CreateTempFileIn(::open(dir.path().c_str(), O_PATH | O_DIRECTORY));
    // As Quit does: exit() with the file still open.
    std::exit(temp.ok() ? 1 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Names(dir.path()).empty());
}

// A second process that holds an fcntl record lock on path until it is
// killed; its pid once the lock is taken.
pid_t HoldRecordLock(const std::string& path) {
  // The pipe makes the parent wait until the lock is really held; otherwise the sweep could run
  // before it and remove the file.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // On failure nothing is written, so once the child is gone the parent's read sees end of file
    // and the function returns -1.
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    (void)!::write(ready[1], "x", 1);
    // The record lock lasts only as long as this process, so it waits here until the test kills
    // it.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  const bool locked = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return locked ? pid : -1;
}

TEST(HostTempFilesTest, TheSweepRemovesOnlyLeftoversNobodyHolds) {
  TempDir dir;
  // Only this entry is removed: the right name form, a regular file of this user, and held by
  // nobody.
  TempDir::Write(dir / ".BLSETUP-abc123", "left by a killed run");
  TempDir::Write(dir / ".BLSETUP-longer-name", "not ours");
  TempDir::Write(dir / ".BLSETUP-ab.c12", "not of the form");
  TempDir::Write(dir / ".BLSETUP-fcntl1", "held by a record lock");
  TempDir::Write(dir / "AUTOEXEC.BAT", "REM\r\n");
  ASSERT_EQ(::symlink("AUTOEXEC.BAT", (dir / ".BLSETUP-link12").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / ".BLSETUP-dir123").c_str(), 0700), 0);
  // Each kept entry fails one test: too long, a dot among the six, a record lock, no prefix, a
  // symlink, a directory.
  std::vector<std::string> expected = {".BLSETUP-longer-name", ".BLSETUP-ab.c12", ".BLSETUP-fcntl1",
                                       "AUTOEXEC.BAT",         ".BLSETUP-link12", ".BLSETUP-dir123"};
  // Only root can hand a file to another user.
  if (::geteuid() == 0) {
    TempDir::Write(dir / ".BLSETUP-other1", "another user's");
    ASSERT_EQ(::chown((dir / ".BLSETUP-other1").c_str(), 65534, 65534), 0);
    expected.push_back(".BLSETUP-other1");
  }
  const int dir_fd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  hostio::Result<TempFile> created = CreateTempFileIn(dir_fd);
  ASSERT_TRUE(created.ok()) << created.status().message;
  // Held with flock by this process, so the sweep must leave it.
  const TempFile live = *created;
  EXPECT_TRUE(IsTempFileName(live.name));
  expected.push_back(live.name);
  const pid_t holder = HoldRecordLock(dir / ".BLSETUP-fcntl1");
  ASSERT_GT(holder, 0);

  RemoveStaleTempFiles(dir.path());

  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  RemoveTempFile(live);
  ::close(live.fd);
  ::close(dir_fd);
}

TEST(HostTempFilesTest, TheSweepReachesItsDirectoryOnlyThroughTrustedLinks) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "root-only").c_str(), 0700), 0);
  TempDir::Write(dir / "root-only/.BLSETUP-abc123", "root's");
  ASSERT_EQ(::symlink("root-only", (dir / "planted").c_str()), 0);
  // The link now belongs to another user, so the sweep must not follow it; root's leftover behind
  // it stays.
  ASSERT_EQ(::lchown((dir / "planted").c_str(), 65534, 65534), 0);

  RemoveStaleTempFiles(dir / "planted");

  EXPECT_EQ(Names(dir / "root-only"), std::vector<std::string>{".BLSETUP-abc123"});
}

}  // namespace
}  // namespace installer
