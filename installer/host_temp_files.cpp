/*
 * Creates uniquely named temporary files through mkostemp with close-on-exec set, records each
 * open file's path in one of eight fixed slots, and unlinks the recorded files when
 * RemoveAllTempFiles runs. The first creation also registers RemoveAllTempFiles with atexit.
 * ForgetTempFile and RemoveTempFile drop a path from the record.
 */
#include "installer/host_temp_files.h"

#include <fcntl.h>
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

void Register(const std::string& path) {
  // The static initialiser runs once, so the exit hook is registered on the first registration
  // only.
  static const bool at_exit_registered = std::atexit(RemoveAllTempFiles) == 0;
  (void)at_exit_registered;
  for (Slot& slot : slots) {
    // When all eight slots are in use, the path is not recorded and RemoveAllTempFiles will not
    // unlink it.
    if (slot.in_use.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.in_use.store(true);
    return;
  }
}

}  // namespace

TempFile CreateTempFileIn(const std::string& dir) {
  std::string pattern = dir + "/" + kTempFilePrefix + "XXXXXX";
  // Leaves room for the terminator in a slot's PATH_MAX buffer, which Register copies into.
  if (pattern.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  TempFile temp{fd, std::string(name.data())};
  Register(temp.path);
  return temp;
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

}  // namespace installer
