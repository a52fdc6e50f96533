#include "installer/host/host_temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostio/host/trusted_open.h"

namespace installer {
namespace {

// The letters mkstemp uses.
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 6;

// Fixed slots rather than a container, so that a signal handler can walk
// them: a slot's directory and name are complete before it is marked in use.
// The slot owns its directory descriptor while in use.
struct Slot {
  std::atomic<bool> in_use{false};
  int dir_fd = -1;
  char name[32];
};
std::array<Slot, 8> slots;

// The slot taken, or -1 when every slot is taken: a file nobody would
// remove at a signal is not made at all.
int Register(int dir_fd, const std::string& name) {
  static const bool at_exit_registered = std::atexit(RemoveAllTempFiles) == 0;
  (void)at_exit_registered;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& slot = slots[i];
    if (slot.in_use.load()) continue;
    slot.dir_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
    if (slot.dir_fd < 0) return -1;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.in_use.store(true);
    return static_cast<int>(i);
  }
  errno = EMFILE;
  return -1;
}

hostio::Result<std::string> RandomName() {
  std::array<unsigned char, kRandomLetters> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return hostio::Status::FromErrno("getrandom", errno);
  }
  std::string name = kTempFilePrefix;
  for (unsigned char b : bytes) name += kNameLetters[b % kNameLetters.size()];
  return name;
}

// Whether any process holds an fcntl record lock (of a process or of an
// open file) on any part of the file.
bool RecordLocked(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

}  // namespace

hostio::Result<TempFile> CreateTempFileIn(int dir_fd) {
  // A later run's sweep may take a file in the moment between its creation
  // and our lock, and unlink it; a name may be taken: then make another.
  for (int attempt = 0; attempt < 20; ++attempt) {
    hostio::Result<std::string> name = RandomName();
    if (!name.ok()) return name.status();
    const int fd = ::openat(dir_fd, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return hostio::Status::FromErrno("cannot make a temporary file", errno);
    const int slot = Register(dir_fd, *name);
    if (slot < 0) {
      const int error = errno;
      ::unlinkat(dir_fd, name->c_str(), 0);
      ::close(fd);
      return hostio::Status::FromErrno("cannot register a temporary file", error);
    }
    TempFile temp{fd, *name, slot};
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
      const int error = errno;
      RemoveTempFile(temp);
      ::close(fd);
      return hostio::Status::FromErrno("cannot hold a temporary file", error);
    }
    if (st.st_nlink > 0) return temp;
    ForgetTempFile(temp);
    ::close(fd);
  }
  return hostio::Status::FromErrno("cannot find a free temporary name", EEXIST);
}

void ForgetTempFile(const TempFile& temp) {
  if (temp.slot < 0) return;
  Slot& slot = slots[static_cast<std::size_t>(temp.slot)];
  if (slot.in_use.exchange(false)) ::close(slot.dir_fd);
}

void RemoveTempFile(const TempFile& temp) {
  if (temp.slot < 0) return;
  Slot& slot = slots[static_cast<std::size_t>(temp.slot)];
  if (slot.in_use.exchange(false)) {
    ::unlinkat(slot.dir_fd, slot.name, 0);
    ::close(slot.dir_fd);
  }
}

void RemoveAllTempFiles() {
  for (Slot& slot : slots) {
    if (slot.in_use.exchange(false)) ::unlinkat(slot.dir_fd, slot.name, 0);
  }
}

bool IsTempFileName(std::string_view name) {
  const std::string_view prefix = kTempFilePrefix;
  if (name.size() != prefix.size() + kRandomLetters || name.substr(0, prefix.size()) != prefix) return false;
  return name.substr(prefix.size()).find_first_not_of(kNameLetters) == std::string_view::npos;
}

void RemoveStaleTempFiles(const std::string& dir) {
  hostio::Result<hostio::UniqueFd> opened = hostio::OpenTrusted(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY);
  if (!opened.ok()) return;
  const int dir_fd = opened->get();
  std::vector<std::string> names;
  // readdir gets a descriptor of its own; dir_fd stays for the *at calls.
  if (DIR* d = ::fdopendir(::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* e = ::readdir(d)) {
      if (IsTempFileName(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  const uid_t me = ::geteuid();
  for (const std::string& name : names) {
    // Nothing but our own regular file is even opened.
    struct stat seen {};
    if (::fstatat(dir_fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != me) {
      continue;
    }
    hostio::UniqueFd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) continue;
    struct stat held {};
    struct stat now {};
    // Unlocked means its writer is gone; our flock keeps another BLSETUP
    // from taking it up meanwhile. The name must still be that file.
    if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me &&
        ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && !RecordLocked(fd.get()) &&
        ::fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino) {
      ::unlinkat(dir_fd, name.c_str(), 0);
    }
  }
}

}  // namespace installer
