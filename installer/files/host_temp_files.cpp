#include "installer/files/host_temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace installer {
namespace {

// Fixed slots rather than a container, so that a signal handler can walk
// them: a slot's path is complete before it is marked in use.
struct Slot {
  std::atomic<bool> in_use{false};
  char path[PATH_MAX];
};
std::array<Slot, 8> slots;

// False when every slot is taken: a file nobody would remove at a signal is
// not made at all.
bool Register(const std::string& path) {
  static const bool at_exit_registered = std::atexit(RemoveAllTempFiles) == 0;
  (void)at_exit_registered;
  for (Slot& slot : slots) {
    if (slot.in_use.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.in_use.store(true);
    return true;
  }
  return false;
}

}  // namespace

TempFile CreateTempFileIn(const std::string& dir) {
  std::string pattern = dir + "/" + kTempFilePrefix + "XXXXXX";
  if (pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return {};
  }
  // A later run's sweep may take a file in the moment between its creation
  // and our lock, and unlink it: then make another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    TempFile temp{fd, std::string(name.data())};
    if (!Register(temp.path)) {
      ::unlink(temp.path.c_str());
      ::close(fd);
      errno = EMFILE;
      return {};
    }
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
      const int error = errno;
      RemoveTempFile(temp.path);
      ::close(fd);
      errno = error;
      return {};
    }
    if (st.st_nlink > 0) return temp;
    ForgetTempFile(temp.path);
    ::close(fd);
  }
  errno = EEXIST;
  return {};
}

void ForgetTempFile(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.in_use.load() && path == slot.path) slot.in_use.store(false);
  }
}

void RemoveTempFile(const std::string& path) {
  ::unlink(path.c_str());
  ForgetTempFile(path);
}

void RemoveAllTempFiles() {
  for (Slot& slot : slots) {
    if (slot.in_use.exchange(false)) ::unlink(slot.path);
  }
}

bool IsTempFileName(std::string_view name) {
  const std::string_view prefix = kTempFilePrefix;
  return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix;
}

void RemoveStaleTempFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (IsTempFileName(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat held {};
    struct stat now {};
    // Unlocked means its writer is gone; the name must still be that file.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

}  // namespace installer
