/*
 * Exercises HostFileService against a real temporary tree, with a DriveMap whose source drive is
 * the "dist" directory and whose C: is the "c" directory. Lock conflicts are produced by
 * LockHolder, which forks a process that keeps a lock until the holder is destroyed. InChild runs
 * a lambda in a forked process, so that file-size and descriptor limits, umask and ignored signals
 * stay out of the test process, and only an 8-bit exit code comes back. After most calls the tests
 * check both the DOS error code and that the files on disk, and the list of names in the
 * directory, are unchanged.
 */
#include "installer/host/host_file_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "installer/files/file_copy.h"
#include "installer/testing/recording_error_sink.h"
#include "installer/testing/temp_dir.h"

namespace installer {
namespace {

// The span borrows the string's storage, so it must be used within the full expression that made
// the string, as every caller here does.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

enum class LockKind { kFlockExclusive, kFlockShared, kFcntlWrite, kFcntlRead };

// Another process holding a lock on a file until the object goes away.
class LockHolder {
 public:
  // Two pipes: on "ready" the child reports whether it got the lock, and on "release" it waits
  // until the parent closes the write end. The parent blocks on "ready", so locked() is settled by
  // the time the constructor returns.
  LockHolder(const std::string& path, LockKind kind) {
    int ready[2];
    int release[2];
    // On a pipe failure the holder stays unlocked, so ASSERT_TRUE(locked()) fails instead of the
    // test hanging.
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(release[1]);
      ::close(ready[0]);
      // Only the fcntl write lock needs write access, since F_WRLCK needs a descriptor opened for
      // writing.
      bool write = kind == LockKind::kFcntlWrite;
      int fd = ::open(path.c_str(), write ? O_RDWR : O_RDONLY);
      bool ok = fd >= 0;
      if (ok && (kind == LockKind::kFlockExclusive || kind == LockKind::kFlockShared)) {
        ok = ::flock(fd, kind == LockKind::kFlockExclusive ? LOCK_EX : LOCK_SH) == 0;
      } else if (ok) {
        // Value-initialisation leaves l_start and l_len at zero, so the record lock covers the
        // whole file.
        struct flock l {};
        l.l_type = write ? F_WRLCK : F_RDLCK;
        l.l_whence = SEEK_SET;
        // F_SETLK does not wait: if another lock conflicts, the call fails and the child reports
        // '0'.
        ok = ::fcntl(fd, F_SETLK, &l) == 0;
      }
      // The read returns at EOF once the parent closes release[1]. _exit then ends the child
      // without running the atexit handlers and destructors it inherited.
      char c = ok ? '1' : '0';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    // If the child dies before writing, the read gets nothing and c stays '0', so locked() is
    // false.
    char c = '0';
    (void)!::read(ready[0], &c, 1);
    locked_ = c == '1';
    // Keeping this end open keeps the child blocked on its read, and so keeps the lock held.
    release_fd_ = release[1];
    ::close(ready[0]);
    ::close(release[0]);
  }
  // Closing gives the child EOF, and it exits, dropping its lock. The waitpid means the next user
  // of the file finds it unlocked.
  ~LockHolder() {
    ::close(release_fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool locked_ = false;
};

// Runs fn in a child process and returns its exit code.
template <typename Fn>
int InChild(Fn fn) {
  // Anything fn changes in memory is lost with the child; only its return value, cut to 0..255 by
  // the exit status, reaches the caller.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 255, which no test here expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

class HostFileServiceTest : public ::testing::Test {
 protected:
  HostFileServiceTest() {
    ::mkdir((tmp_ / "dist").c_str(), 0755);
    ::mkdir((tmp_ / "c").c_str(), 0755);
  }
  std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir tmp_;
  // Members initialise in declaration order, so tmp_ exists before the DriveMap is built from its
  // paths. The subdirectories themselves are made afterwards, in the constructor body.
  HostFileService files_{DriveMap(tmp_ / "dist", tmp_ / "c")};
};

TEST_F(HostFileServiceTest, OnlyPlainFilesExistAsFilesAndDirectoriesAsDirectories) {
  // The host name is lower case, yet FileExists finds it by its DOS name.
  TempDir::Write(tmp_ / "dist/blaron.dat", "x");
  ::mkdir((tmp_ / "dist/DOWNLOG.DAT").c_str(), 0755);
  EXPECT_TRUE(files_.FileExists("BLARON.DAT").found);
  EXPECT_FALSE(files_.FileExists("DOWNLOG.DAT").found);
  EXPECT_TRUE(files_.DirectoryExists("DOWNLOG.DAT"));
  EXPECT_FALSE(files_.FileExists("BLARONS.EXE").found);
  // Absence, whether of the file or of a directory on the way, is found == false with dos_error 0,
  // not an error.
  EXPECT_EQ(files_.FileExists("BLARONS.EXE").dos_error, 0);
  EXPECT_EQ(files_.FileExists("C:\\NOWHERE\\BLARON.CFG").dos_error, 0);
}

TEST_F(HostFileServiceTest, ADirectoryThatCannotBeReadIsAnErrorNotAnAbsentFile) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer runtime checks memory through pipes of its own, which the
  // limit on descriptors below would refuse it.
  GTEST_SKIP() << "needs every descriptor";
#endif
  ::mkdir((tmp_ / "c/BLARON").c_str(), 0755);
  TempDir::Write(tmp_ / "c/BLARON/BLARON.CFG", "old table");
  // With no descriptor left, no directory on the way can be opened.
  int result = InChild([&] {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // dup returns the lowest free descriptor. With the soft limit set to that number, every lower
    // descriptor is taken and any new open fails with EMFILE. For example, if 0..4 are open, dup
    // gives 5, the limit becomes 5, and the next open would need descriptor 5.
    int lowest_free = ::dup(0);
    limit.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::close(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int failures = 0;
    // Two lookups run under C:\BLARON and one on the source drive; each must report
    // kTooManyOpenFiles, not found == false.
    for (const char* path : {"C:\\BLARON\\BLARON.CFG", "C:\\BLARON\\NODEPOLL.EXE", "BLARONS.EXE"}) {
      DosFind find = files_.FileExists(path);
      if (find.found || find.dos_error != dos_error::kTooManyOpenFiles) ++failures;
    }
    if (files_.Create("C:\\BLARON\\BLARON.CFG").status().code != dos_error::kTooManyOpenFiles) ++failures;
    return failures;
  });
  EXPECT_EQ(result, 0);
  // Read by the parent, which still has its normal limit: the refused Create did not truncate the
  // file.
  EXPECT_EQ(TempDir::Read(tmp_ / "c/BLARON/BLARON.CFG"), "old table");
}

TEST_F(HostFileServiceTest, MakesTheInstallDirectoryWithItsCapitalName) {
  EXPECT_EQ(files_.MakeDirectory("C:\\BLARON"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(tmp_ / "c/BLARON"));
  // Making the same directory again, in any case, is kAccessDenied, as DOS reports for an existing
  // name.
  EXPECT_EQ(files_.MakeDirectory("C:\\blaron"), dos_error::kAccessDenied);
  // Here C: maps to a directory that does not exist, so the parent of the new directory is
  // missing.
  HostFileService absent(DriveMap(tmp_ / "dist", tmp_ / "none"));
  EXPECT_EQ(absent.MakeDirectory("C:\\BLARON"), dos_error::kPathNotFound);
}

// Root passes permission bits on the host, but the service still refuses writes to mode 0444,
// while a shared read is allowed.
TEST_F(HostFileServiceTest, AFileWithoutWriteBitsIsReadOnlyEvenForRoot) {
  const std::string path = tmp_ / "c/autoexec.bat";
  TempDir::Write(path, "REM\r\n");
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(files_.Open("C:\\AUTOEXEC.BAT", OpenMode::kReadWrite, Sharing::kExclusive).status().code,
            dos_error::kAccessDenied);
  EXPECT_EQ(files_.Create("C:\\AUTOEXEC.BAT").status().code, dos_error::kAccessDenied);
  EXPECT_EQ(files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes("new")), dos_error::kAccessDenied);
  EXPECT_TRUE(files_.Open("C:\\AUTOEXEC.BAT", OpenMode::kRead, Sharing::kShared).ok());
  EXPECT_EQ(TempDir::Read(path), "REM\r\n");
}

TEST_F(HostFileServiceTest, ALockHeldByAnotherProcessIsASharingViolation) {
  struct Case {
    const char* name;
    LockKind kind;
    // True only for the exclusive kinds; every kind refuses the exclusive open, Create and
    // ReplaceFile.
    bool shared_open_refused;
  };
  const Case cases[] = {
      {"flock exclusive", LockKind::kFlockExclusive, true},
      {"flock shared", LockKind::kFlockShared, false},
      {"fcntl write lock", LockKind::kFcntlWrite, true},
      {"fcntl read lock", LockKind::kFcntlRead, false},
  };
  const std::string path = tmp_ / "c/BLARON.CFG";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::Write(path, "table");
    // Each holder lives for one iteration and is released before the file is rewritten for the
    // next case.
    LockHolder holder(path, c.kind);
    ASSERT_TRUE(holder.locked());
    EXPECT_EQ(files_.Open("C:\\BLARON.CFG", OpenMode::kRead, Sharing::kShared).status().code,
              c.shared_open_refused ? dos_error::kSharingViolation : 0);
    EXPECT_EQ(files_.Open("C:\\BLARON.CFG", OpenMode::kReadWrite, Sharing::kExclusive).status().code,
              dos_error::kSharingViolation);
    EXPECT_EQ(files_.Create("C:\\BLARON.CFG").status().code, dos_error::kSharingViolation);
    EXPECT_EQ(files_.ReplaceFile("C:\\BLARON.CFG", Bytes("new")), dos_error::kSharingViolation);
    EXPECT_EQ(TempDir::Read(path), "table");
  }
  // The refused ReplaceFile calls left no temporary file behind.
  EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"BLARON.CFG"});
}

TEST_F(HostFileServiceTest, AnExclusiveOpenHoldsTheFileAgainstBothKindsOfLock) {
  const std::string path = tmp_ / "c/BLARON.CFG";
  TempDir::Write(path, "table");
  DosOpen held = files_.Open("C:\\BLARON.CFG", OpenMode::kReadWrite, Sharing::kExclusive);
  ASSERT_TRUE(held.ok());
  // fcntl record locks never conflict within one process, so each probe runs in a child.
  int flock_result = InChild([&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    // LOCK_NB makes a conflict fail at once, giving exit code 1, instead of waiting.
    return ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 0 : 1;
  });
  int fcntl_result = InChild([&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &l) == 0 ? 0 : 1;
  });
  EXPECT_EQ(flock_result, 1);
  EXPECT_EQ(fcntl_result, 1);
}

TEST_F(HostFileServiceTest, CreateGivesANewFileTheDosNameAndCutsAnOldOne) {
  ::mkdir((tmp_ / "c/blaron").c_str(), 0755);
  TempDir::Write(tmp_ / "c/blaron/srvlist.exe", "old old old");
  // A name with no host match is created under the capital DOS name.
  DosOpen created = files_.Create("C:\\BLARON\\QUORIX.EXE");
  ASSERT_TRUE(created.ok());
  EXPECT_EQ((*created)->WriteAt(0, Bytes("qx")).count, 2u);
  // An existing file matched case-insensitively keeps its host name and is cut to zero length.
  DosOpen cut = files_.Create("C:\\BLARON\\SRVLIST.EXE");
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ((*cut)->Size(), 0u);
  EXPECT_EQ(TempDir::Read(tmp_ / "c/blaron/QUORIX.EXE"), "qx");
  EXPECT_EQ(Names(tmp_ / "c/blaron"), (std::vector<std::string>{"QUORIX.EXE", "srvlist.exe"}));
}

TEST_F(HostFileServiceTest, ReplaceFilePutsTheNewContentInPlaceKeepingTheMode) {
  const std::string path = tmp_ / "c/autoexec.bat";
  TempDir::Write(path, "REM old\r\n");
  ::chmod(path.c_str(), 0640);
  // The trailing \x1A byte must be written as given. The mode 0640 survives, and no temporary name
  // remains.
  EXPECT_EQ(files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes("REM new\r\n\x1A")), 0);
  EXPECT_EQ(TempDir::Read(path), "REM new\r\n\x1A");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"autoexec.bat"});
}

TEST_F(HostFileServiceTest, ReplaceFileThroughALinkReplacesTheFileItNames) {
  const std::string real = tmp_ / "c/real-autoexec.bat";
  TempDir::Write(real, "REM old\r\n");
  // The link stays a link after the replace; only the file it names gets the new content.
  ASSERT_EQ(::symlink("real-autoexec.bat", (tmp_ / "c/AUTOEXEC.BAT").c_str()), 0);
  EXPECT_EQ(files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes("REM new\r\n")), 0);
  EXPECT_EQ(TempDir::Read(real), "REM new\r\n");
  struct stat st {};
  ASSERT_EQ(::lstat((tmp_ / "c/AUTOEXEC.BAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// Every way the service writes or reads a file, through a link another user
// planted that leads to root's file: each is refused as a file that cannot
// be opened, and root's file stays as it was.
TEST_F(HostFileServiceTest, AnotherUsersLinkToRootsFileCannotBeOpenedAnyWay) {
  // lchown to another uid needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  const std::string secret = tmp_ / "secret";
  TempDir::Write(secret, "root only");
  ::chmod(secret.c_str(), 0600);
  ::mkdir((tmp_ / "c/BLARON").c_str(), 0777);
  // These links stand where a replace target, a copy target, a source-drive file and a create or
  // open target are looked up; all four name the mode-0600 file.
  for (const char* name : {"c/AUTOEXEC.BAT", "c/BLARON/SRVLIST.EXE", "dist/SOURCE.EXE", "c/PLANTED"}) {
    ASSERT_EQ(::symlink(secret.c_str(), (tmp_ / name).c_str()), 0);
    ASSERT_EQ(::lchown((tmp_ / name).c_str(), 65534, 65534), 0);
  }
  // A directory link tests refusal of a link in the middle of a path, not only at its end.
  ASSERT_EQ(::symlink(tmp_.path().c_str(), (tmp_ / "c/LINKDIR").c_str()), 0);
  ASSERT_EQ(::lchown((tmp_ / "c/LINKDIR").c_str(), 65534, 65534), 0);
  // A real source, so that CreateBeside is reached with a valid open file.
  TempDir::Write(tmp_ / "dist/SRVLIST.EXE", "program");

  EXPECT_EQ(files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes("REM new\r\n")), dos_error::kAccessDenied);
  EXPECT_EQ(files_.Create("C:\\PLANTED").status().code, dos_error::kAccessDenied);
  EXPECT_EQ(files_.Open("C:\\PLANTED", OpenMode::kReadWrite, Sharing::kExclusive).status().code,
            dos_error::kAccessDenied);
  EXPECT_EQ(files_.Open("SOURCE.EXE", OpenMode::kRead, Sharing::kShared).status().code, dos_error::kAccessDenied);
  EXPECT_EQ(files_.Open("C:\\LINKDIR\\secret", OpenMode::kRead, Sharing::kShared).status().code,
            dos_error::kAccessDenied);
  DosOpen source = files_.Open("SRVLIST.EXE", OpenMode::kRead, Sharing::kShared);
  ASSERT_TRUE(source.ok());
  EXPECT_EQ(files_.CreateBeside("C:\\BLARON\\SRVLIST.EXE", **source, CopyPermissions::kLikeCp).status().code,
            dos_error::kAccessDenied);
  // SameFile answers false rather than comparing through the links.
  EXPECT_FALSE(files_.SameFile("C:\\PLANTED", "C:\\AUTOEXEC.BAT"));

  EXPECT_EQ(TempDir::Read(secret), "root only");
  struct stat st {};
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Only the link itself is left in BLARON, so CreateBeside made no temporary copy.
  EXPECT_EQ(Names(tmp_ / "c/BLARON"), std::vector<std::string>{"SRVLIST.EXE"});
}

TEST_F(HostFileServiceTest, AnotherUsersLinkToThatUsersOwnFileIsFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's links needs root";
  const std::string theirs = tmp_ / "theirs.bat";
  TempDir::Write(theirs, "REM old\r\n");
  ::chown(theirs.c_str(), 65534, 65534);
  ASSERT_EQ(::symlink(theirs.c_str(), (tmp_ / "c/AUTOEXEC.BAT").c_str()), 0);
  ASSERT_EQ(::lchown((tmp_ / "c/AUTOEXEC.BAT").c_str(), 65534, 65534), 0);
  // Here the link and its target share an owner, so the link is followed and the target keeps that
  // owner.
  EXPECT_EQ(files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes("REM new\r\n")), 0);
  EXPECT_EQ(TempDir::Read(theirs), "REM new\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

TEST_F(HostFileServiceTest, AWriteThatFallsShortLeavesTheOldFileWhole) {
  const std::string path = tmp_ / "c/AUTOEXEC.BAT";
  const std::string old(3000, 'o');
  TempDir::Write(path, old);
  // A file size limit stands for a full disk: writes past it fail with EFBIG.
  int result = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return files_.ReplaceFile("C:\\AUTOEXEC.BAT", Bytes(std::string(5000, 'n')));
  });
  EXPECT_EQ(result, dos_error::kDiskFull);
  EXPECT_EQ(TempDir::Read(path), old);
  EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"AUTOEXEC.BAT"});
}

TEST_F(HostFileServiceTest, AShortCopyWriteIsAShortCountWithoutError) {
  // With a 1024-byte limit, a 2000-byte WriteAt reports count 1024 and dos_error 0. Exit code 100
  // tells a failed Create apart from a wrong result.
  int result = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      1024, 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    DosOpen out = files_.Create("C:\\BIG.DAT");
    if (!out.ok()) return 100;
    DosIo io = (*out)->WriteAt(0, Bytes(std::string(2000, 'b')));
    return io.count == 1024 && io.dos_error == 0 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

// Mapping the source drive to c/BLARON makes BLARONS.EXE and C:\BLARON\BLARONS.EXE the same file,
// so CopyFile reports kInPlace with no error and no copy.
TEST_F(HostFileServiceTest, ACopyOfAFileOntoItselfIsAlreadyInPlace) {
  // Run from inside C:\BLARON, a source and its target are the same file.
  HostFileService inside(DriveMap(tmp_ / "c/BLARON", tmp_ / "c"));
  ::mkdir((tmp_ / "c/BLARON").c_str(), 0755);
  TempDir::Write(tmp_ / "c/BLARON/BLARONS.EXE", "program");
  RecordingErrorSink sink;
  EXPECT_EQ(CopyFile(inside, sink, "BLARONS.EXE", "C:\\BLARON\\BLARONS.EXE"), CopyOutcome::kInPlace);
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_EQ(TempDir::Read(tmp_ / "c/BLARON/BLARONS.EXE"), "program");
  EXPECT_EQ(Names(tmp_ / "c/BLARON"), std::vector<std::string>{"BLARONS.EXE"});
}

TEST_F(HostFileServiceTest, ACopyTakesItsPermissionsAsCpOrAsABackup) {
  struct Case {
    const char* name;
    mode_t source_mode;
    std::optional<mode_t> old_target_mode;
    CopyPermissions permissions;
    mode_t umask_bits;
    mode_t expected;
  };
  // Worked cases: 0777 under umask 027 gives 0777 & ~027 = 0750. A read-only 0444 source copied
  // like cp gives 0644, and a 0440 backup gives 0640, each gaining only owner write.
  const Case cases[] = {
      {"a new program stays a program", 0755, std::nullopt, CopyPermissions::kLikeCp, 022, 0755},
      {"the umask narrows a new copy", 0777, std::nullopt, CopyPermissions::kLikeCp, 027, 0750},
      {"a target that exists keeps its mode", 0755, 0700, CopyPermissions::kLikeCp, 022, 0700},
      {"a backup takes the source's mode", 0640, 0644, CopyPermissions::kLikeSource, 022, 0640},
      {"a backup ignores the umask", 0664, std::nullopt, CopyPermissions::kLikeSource, 077, 0664},
      {"a read-only source gives a copy its owner can write", 0444, std::nullopt, CopyPermissions::kLikeCp, 022, 0644},
      {"and a backup likewise", 0440, std::nullopt, CopyPermissions::kLikeSource, 022, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tmp_ / "c");
    ::mkdir((tmp_ / "c").c_str(), 0755);
    TempDir::Write(tmp_ / "dist/SOURCE.EXE", "bytes");
    ::chmod((tmp_ / "dist/SOURCE.EXE").c_str(), c.source_mode);
    if (c.old_target_mode) {
      TempDir::Write(tmp_ / "c/TARGET.EXE", "old");
      ::chmod((tmp_ / "c/TARGET.EXE").c_str(), *c.old_target_mode);
    }
    // The umask is set in the child, so the test process keeps its own.
    int result = InChild([&] {
      ::umask(c.umask_bits);
      RecordingErrorSink sink;
      return static_cast<int>(CopyFile(files_, sink, "SOURCE.EXE", "C:\\TARGET.EXE", c.permissions));
    });
    EXPECT_EQ(result, static_cast<int>(CopyOutcome::kCopied));
    struct stat st {};
    ASSERT_EQ(::stat((tmp_ / "c/TARGET.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(TempDir::Read(tmp_ / "c/TARGET.EXE"), "bytes");
    EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"TARGET.EXE"});
  }
}

TEST_F(HostFileServiceTest, ACopyGivenUpAfterAShortWriteIsPutInPlaceAndOtherwiseLeavesNothing) {
  TempDir::Write(tmp_ / "dist/BLARON.DAT", std::string(5000, 'n'));
  TempDir::Write(tmp_ / "c/BLARON.DAT", std::string(3000, 'o'));
  // Held by another program: the create is refused and Default keeps the old file.
  {
    // A shared flock held elsewhere makes Create a sharing violation. CopyFile gives up and the
    // old 3000 bytes stay.
    LockHolder holder(tmp_ / "c/BLARON.DAT", LockKind::kFlockShared);
    RecordingErrorSink sink;
    EXPECT_EQ(CopyFile(files_, sink, "BLARON.DAT", "C:\\BLARON.DAT"), CopyOutcome::kGivenUp);
    EXPECT_EQ(TempDir::Read(tmp_ / "c/BLARON.DAT"), std::string(3000, 'o'));
    EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"BLARON.DAT"});
  }
  // A file size limit stands for a full disk.
  int result = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    RecordingErrorSink sink;
    CopyOutcome outcome = CopyFile(files_, sink, "BLARON.DAT", "C:\\BLARON.DAT");
    return outcome == CopyOutcome::kGivenUp && sink.errors.size() == 1 &&
                   sink.errors[0].genericCode == GenericCode::kWriteError
               ? 0
               : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TempDir::Read(tmp_ / "c/BLARON.DAT"), std::string(4096, 'n'));
  EXPECT_EQ(Names(tmp_ / "c"), std::vector<std::string>{"BLARON.DAT"});
}

}  // namespace
}  // namespace installer
