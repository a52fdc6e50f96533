#include "installer/temp_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace installer {
namespace {

constexpr std::string_view kPrefix = ".BLSETUP-";
constexpr std::size_t kRandomChars = 6;
constexpr std::size_t kPathBytes = 4096;

// A slot is kFree, being filled or emptied (kBusy), or holds a path the
// signal handler may unlink (kLive). Only the main line fills and empties
// slots; the handler only reads kLive ones.
enum SlotState : int { kFree, kBusy, kLive };
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<Slot, 8> g_slots;

Slot* Register(const std::string& path) {
  if (path.size() >= kPathBytes) return nullptr;
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kLive);
    return &slot;
  }
  return nullptr;
}

void Forget(const std::string& path) {
  for (Slot& slot : g_slots) {
    if (slot.state.load() == kLive && path == slot.path) slot.state.store(kFree);
  }
}

// Quit ends through exit() with a copy's file still open.
void RemoveAtExit() {
  static const bool registered = std::atexit(RemoveLiveTempFiles) == 0;
  (void)registered;
}

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool IsTempFileName(std::string_view name) {
  return name.size() == kPrefix.size() + kRandomChars && name.substr(0, kPrefix.size()) == kPrefix;
}

std::unique_ptr<TempFile> TempFile::Create(const std::string& dir, int* errno_value) {
  RemoveAtExit();
  // A later run's sweep may take a file in the moment between its creation
  // and our lock; such a file is unlinked, so make another.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string pattern = dir + "/" + std::string(kPrefix) + std::string(kRandomChars, 'X');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      *errno_value = errno;
      return nullptr;
    }
    // Registered before anything else can fail, so that no way out leaves it.
    if (Register(pattern) == nullptr) {
      ::unlink(pattern.c_str());
      ::close(fd);
      *errno_value = EMFILE;
      return nullptr;
    }
    std::unique_ptr<TempFile> file(new TempFile(fd, pattern));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *errno_value = errno;
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      *errno_value = errno;
      return nullptr;
    }
    if (st.st_nlink > 0) return file;
  }
  *errno_value = EEXIST;
  return nullptr;
}

TempFile::~TempFile() {
  if (!placed_) ::unlink(path_.c_str());
  Forget(path_);
  ::close(fd_);
}

int TempFile::PutInPlace(const std::string& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
  placed_ = true;
  Forget(path_);
  int dir_fd = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return errno;
  int result = ::fsync(dir_fd) == 0 ? 0 : errno;
  ::close(dir_fd);
  return result;
}

void RemoveLiveTempFiles() {
  for (Slot& slot : g_slots) {
    if (slot.state.load() == kLive) ::unlink(slot.path);
  }
}

void RemoveStaleTempFiles(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    if (IsTempFileName(e->d_name)) names.emplace_back(e->d_name);
  }
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
