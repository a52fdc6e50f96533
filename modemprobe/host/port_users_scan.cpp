// Reads /proc/PID/fd and /proc/PID/fdinfo of every process. A process that
// ends meanwhile, or whose descriptors this one may not see (another user's,
// without root), is passed over.

#include "modemprobe/host/port_users_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "modemprobe/port_users.h"

namespace modemprobe {
namespace {

// /dev/ptmx, and the ptmx of every devpts instance.
constexpr DeviceNumbers kPtmx{5, 2};

std::optional<long> ProcessNumber(const char* name) {
  long pid = 0;
  if (*name == '\0') return std::nullopt;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || pid > 100'000'000L) return std::nullopt;
    pid = pid * 10 + (*c - '0');
  }
  return pid;
}

std::optional<std::string> ReadSmall(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t n;
  do n = ::read(fd, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// The character devices and pty masters among the descriptors of `pid`.
// The links are followed without waiting on a network file system's server,
// and only the type and device numbers are asked for.
ProcessFiles FilesOf(long pid, const std::string& folder) {
  ProcessFiles files;
  files.pid = pid;
  DIR* fds = ::opendir((folder + "/fd").c_str());
  if (fds == nullptr) return files;
  while (const dirent* entry = ::readdir(fds)) {
    if (!ProcessNumber(entry->d_name)) continue;
    struct statx target = {};
    const std::string link = folder + "/fd/" + entry->d_name;
    if (::statx(AT_FDCWD, link.c_str(), AT_STATX_DONT_SYNC, STATX_TYPE, &target) != 0) continue;
    if (!S_ISCHR(target.stx_mode)) continue;
    const DeviceNumbers device{target.stx_rdev_major, target.stx_rdev_minor};
    if (device == kPtmx) {
      const auto fdinfo = ReadSmall(folder + "/fdinfo/" + entry->d_name);
      if (const auto index = fdinfo ? PtyIndexFromFdinfo(*fdinfo) : std::nullopt) files.pty_masters.push_back(*index);
      continue;
    }
    files.devices.push_back(device);
  }
  ::closedir(fds);
  return files;
}

}  // namespace

std::optional<std::string> ReasonOpenElsewhere(int fd) {
  struct stat port = {};
  if (::fstat(fd, &port) != 0 || !S_ISCHR(port.st_mode)) return std::nullopt;
  const DeviceNumbers device{major(port.st_rdev), minor(port.st_rdev)};
  const long self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<std::string> reason;
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<long> pid = ProcessNumber(entry->d_name);
    if (!pid || *pid == self) continue;
    const std::string folder = std::string("/proc/") + entry->d_name;
    if (!UsesPort(FilesOf(*pid, folder), device)) continue;
    reason = InUseByProcess(*pid, ReadSmall(folder + "/comm").value_or("?"));
    break;
  }
  ::closedir(proc);
  return reason;
}

}  // namespace modemprobe
