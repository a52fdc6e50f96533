#include "modemprobe/host/port_hold.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "hostio/host/end_signals.h"
#include "hostio/result.h"
#include "modemprobe/port_in_use.h"

namespace modemprobe {
namespace {

using hostio::Status;

// Where UUCP lock files live: /run/lock on current systems, /var/lock
// (often a link to it) on older ones. Locks are looked for in both and made
// in the first that exists.
constexpr const char* kLockFolders[] = {"/run/lock", "/var/lock"};
constexpr const char* kSysTty = "/sys/class/tty/";

enum HoldState : int { kFree, kHeld, kGivingBack };

// What a signal handler needs to give the held port back, with nothing but
// system calls. The main line fills the plain fields in before it publishes
// kHeld, and writes each path before the flag that publishes it.
struct HeldPort {
  std::atomic<int> state{kFree};
  int fd = -1;
  termios found{};
  pid_t pid = 0;
  // Until the hold is taken the device is as found: no line is lowered and
  // no setting restored on a port that may turn out to be another's.
  std::atomic<bool> settings_taken{false};
  std::atomic<bool> exclusive{false};
  char lock_path[PATH_MAX] = {};
  std::atomic<bool> has_lock_path{false};
  char temp_path[PATH_MAX] = {};
  std::atomic<bool> has_temp_path{false};
  // The device, for the line a handler writes when the settings stay off.
  char device_path[PATH_MAX] = {};
  std::atomic<int> pending_signal{0};
};
HeldPort held;

// Whether the lock file at `path` names process `pid`; async-signal-safe,
// so that a handler removes a lock file only when it is this process's.
bool LockFileNames(const char* path, pid_t pid) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char text[32];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  long value = 0;
  bool digits = false;
  for (ssize_t i = 0; i < n; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      if (value > 100000000L) return false;
      value = value * 10 + (text[i] - '0');
      digits = true;
    } else if (digits || (text[i] != ' ' && text[i] != '\t')) {
      break;
    }
  }
  return digits && value == pid;
}

// How often giving the port its settings back is tried: a driver may fail
// it once (EIO, EINTR, EAGAIN) and take it the next time.
constexpr int kRestoreTries = 3;

// Async-signal-safe: only system calls on what `held` names. Returns 0, or
// the errno of the last try when the settings could not be restored.
int GiveBackHeld() {
  int restore_error = 0;
  if (held.settings_taken.load()) {
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(held.fd, TIOCMBIC, &lines);
    for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
      if (::tcsetattr(held.fd, TCSANOW, &held.found) == 0) {
        restore_error = 0;
        break;
      }
      restore_error = errno;
      // Retrying only helps with a passing failure; a closed descriptor or
      // a device that is not a tty will not change its mind.
      if (restore_error == EBADF || restore_error == ENOTTY) break;
    }
  }
  if (held.exclusive.load()) ::ioctl(held.fd, TIOCNXCL);
  if (held.has_lock_path.load() && LockFileNames(held.lock_path, held.pid)) ::unlink(held.lock_path);
  if (held.has_temp_path.load()) ::unlink(held.temp_path);
  ::flock(held.fd, LOCK_UN);
  return restore_error;
}

// Async-signal-safe: the line on stderr saying the held device keeps the
// probe's settings, with no stdio and no strerror.
void TellRestoreFailedNow(int error) {
  const char* reason = error == EIO      ? "Input/output error"
                       : error == EINTR  ? "Interrupted system call"
                       : error == EAGAIN ? "Resource temporarily unavailable"
                                         : nullptr;
  char number[16];
  if (reason == nullptr) {
    char digits[12];
    int n = 0;
    for (unsigned value = static_cast<unsigned>(error); n == 0 || value != 0; value /= 10) {
      digits[n++] = static_cast<char>('0' + value % 10);
    }
    const char prefix[] = "error ";
    size_t at = 0;
    for (const char c : prefix) {
      if (c != '\0') number[at++] = c;
    }
    while (n > 0) number[at++] = digits[--n];
    number[at] = '\0';
    reason = number;
  }
  const char* parts[] = {"quorix: ", held.device_path, ": cannot give the device its settings back: ", reason, "\n"};
  for (const char* part : parts) {
    size_t length = 0;
    while (part[length] != '\0') ++length;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, part, length);
  }
}

// What an open descriptor holds, up to a few KiB (a lock file, a line of
// sysfs or /proc); nothing with errno set when a read fails. Closes fd.
std::optional<std::string> ReadAndClose(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return std::nullopt;
    }
    if (n == 0 || text.size() > 4096) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// A small file whole, or nothing with errno set.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return ReadAndClose(fd);
}

std::string ErrorText(int error) { return std::strerror(error); }

// What a lock file holds, read only when it is a regular file. Lock folders
// are writable by others: a named pipe there would hang the read, and a link
// to a tty would open (and raise DTR on) a line that is not ours. So nothing
// but a regular file is opened, and the open neither follows a link, waits,
// nor takes a terminal. Fails when the file is absent (ENOENT), is not a
// regular file, or cannot be read; the message says which.
hostio::Result<std::string> ReadLockFile(const std::string& path) {
  const std::string name = "lock file " + path;
  auto not_regular = [&] { return Status::Error(EINVAL, name + " is not a regular file"); };
  auto unreadable = [&](int error) { return Status::Error(error, name + " cannot be read: " + ErrorText(error)); };
  struct stat before {};
  if (::lstat(path.c_str(), &before) != 0) return unreadable(errno);
  if (!S_ISREG(before.st_mode)) return not_regular();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ELOOP ? not_regular() : unreadable(errno);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return not_regular();
  }
  std::optional<std::string> text = ReadAndClose(fd);
  if (!text) return unreadable(errno);
  return *std::move(text);
}

bool SameDevice(dev_t rdev, const std::optional<DeviceNumbers>& numbers) {
  return numbers && major(rdev) == numbers->major && minor(rdev) == numbers->minor;
}

std::optional<DeviceNumbers> SysfsDevice(const std::string& tty_name) {
  if (tty_name.empty() || tty_name.find('/') != std::string::npos) return std::nullopt;
  const auto text = ReadSmallFile(kSysTty + tty_name + "/dev");
  return text ? ParseDeviceNumbers(*text) : std::nullopt;
}

// /dev/console itself, and every tty the kernel writes its console to; for
// tty0 (the virtual terminal in front) also the one that is in front now.
bool IsSystemConsole(dev_t rdev) {
  if (major(rdev) == 5 && minor(rdev) == 1) return true;
  const auto active = ReadSmallFile(std::string(kSysTty) + "console/active");
  if (!active) return false;
  for (const std::string& name : Words(*active)) {
    if (SameDevice(rdev, SysfsDevice(name))) return true;
    if (name != "tty0") continue;
    const auto in_front = ReadSmallFile(std::string(kSysTty) + "tty0/active");
    if (!in_front) continue;
    for (const std::string& vt : Words(*in_front)) {
      if (SameDevice(rdev, SysfsDevice(vt))) return true;
    }
  }
  return false;
}

// /dev/tty stands for the controlling terminal, whichever it is.
bool IsOwnTerminal(dev_t rdev) {
  if (major(rdev) == 5 && minor(rdev) == 0) return true;
  const auto stat_text = ReadSmallFile("/proc/self/stat");
  return stat_text && SameDevice(rdev, ControllingTerminalFromStat(*stat_text));
}

// The device's path with links resolved, as lock names are made from it.
std::string ResolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The lock folders that exist, each once.
std::vector<std::string> LockFolders() {
  std::vector<std::string> folders;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const char* folder : kLockFolders) {
    struct stat st {};
    if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    bool known = false;
    for (const auto& other : seen) known = known || other == id;
    if (known) continue;
    seen.push_back(id);
    folders.emplace_back(folder);
  }
  return folders;
}

enum class LockOwner { kNone, kDead, kLive };

// Whose a lock file is, and for a live owner why the port is in use.
struct LockFileOwner {
  LockOwner owner = LockOwner::kNone;
  std::string reason;  // for kLive
  long dead_pid = 0;   // for kDead
};

// Whose the lock file at `path` is: nobody's (no file), a process that has
// ended, or a live one. A file that cannot be read or names no process is
// taken as live: it may be a lock being written this moment.
LockFileOwner OwnerOf(const std::string& path) {
  const hostio::Result<std::string> text = ReadLockFile(path);
  if (!text.ok()) {
    if (text.status().code == ENOENT) return {};
    return {LockOwner::kLive, text.status().message};
  }
  const auto pid = UucpLockOwner(*text);
  if (!pid || *pid > INT_MAX) return {LockOwner::kLive, "lock file " + path + " names no process"};
  if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM) {
    return {LockOwner::kLive, "in use by process " + std::to_string(*pid) + " (lock file " + path + ")"};
  }
  return {LockOwner::kDead, "", *pid};
}

bool CopyPath(const std::string& path, char (&to)[PATH_MAX]) {
  if (path.size() >= sizeof to) return false;
  std::memcpy(to, path.c_str(), path.size() + 1);
  return true;
}

bool WriteWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The temporary lock file goes, and the lock name is no longer claimed.
void DropLockClaim() {
  if (held.has_temp_path.load()) ::unlink(held.temp_path);
  held.has_temp_path = false;
  held.has_lock_path = false;
}

// Creates the temporary lock file `temp` (a mkostemp pattern, filled in) and
// returns its descriptor, or the errno of a failed create as the code. The
// name is published for the signal handlers in the same step as the file is
// made, so that a signal can neither leave it behind nor remove a file of
// that name that is not ours.
hostio::Result<int> CreateTempLockFile(std::string& temp) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  const int create_error = errno;
  if (fd >= 0) {
    CopyPath(temp, held.temp_path);
    held.has_temp_path = true;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) return Status::Error(create_error, ErrorText(create_error));
  return fd;
}

// Links the written temporary file to the lock name `lock`. A stale lock
// file (its process has ended) is removed first; a live owner keeps it.
Status LinkLockName(const std::string& temp, const std::string& lock) {
  held.has_lock_path = true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::link(temp.c_str(), lock.c_str()) == 0) {
      if (held.has_temp_path.load()) ::unlink(held.temp_path);
      held.has_temp_path = false;
      return Status::Ok();
    }
    if (const int link_error = errno; link_error != EEXIST) {
      return Status::Error(EBUSY, "the lock file " + lock + " cannot be made: " + ErrorText(link_error));
    }
    const LockFileOwner found = OwnerOf(lock);
    if (found.owner == LockOwner::kLive) return Status::Error(EBUSY, found.reason);
    // Look once more right before the removal: another program may have
    // replaced the stale file meanwhile. Only a regular file is removed
    // (unlink never follows a link, so at worst a name in the folder goes).
    if (found.owner == LockOwner::kDead) {
      const long dead_pid = found.dead_pid;
      const hostio::Result<std::string> text = ReadLockFile(lock);
      if (text.ok() && UucpLockOwner(*text) == dead_pid && ::unlink(lock.c_str()) != 0 && errno != ENOENT) {
        const int unlink_error = errno;
        return Status::Error(EBUSY, "the stale lock file " + lock + " (process " + std::to_string(dead_pid) +
                                        " has ended) cannot be removed: " + ErrorText(unlink_error));
      }
    }
  }
  return Status::Error(EBUSY, "lock file " + lock + " is taken again and again");
}

// Makes the port's UUCP lock file in the first lock folder: written whole
// under a name nobody can foresee, then linked to its lock name, so that no
// reader ever sees a lock file without its process number and nothing
// planted in the folder can stand in the way of, or in place of, our own
// file. Only a lock folder this process may not write to (a user without
// the right, a read-only folder) lets the probe go on without a lock file:
// that is the system's setting. Any other failure leaves the port alone, as
// does a live owner: it may be another user's doing.
Status TakeUucpLock(const std::string& path, const std::function<void(const std::string&)>& notice) {
  const std::vector<std::string> folders = LockFolders();
  if (folders.empty()) return Status::Ok();  // no lock files on this system
  const std::string lock = folders.front() + "/LCK.." + UucpLockNames(ResolvedPath(path)).front();
  std::string temp = folders.front() + "/.quorix.XXXXXX";
  auto without_lock = [&](const std::string& why) {
    DropLockClaim();
    notice("cannot make the lock file " + lock + ": " + why + "; the port is probed without it");
    return Status::Ok();
  };
  auto not_taken = [&](const std::string& why) {
    DropLockClaim();
    return Status::Error(EBUSY, "the lock file " + lock + " cannot be made: " + why);
  };
  if (temp.size() >= sizeof held.temp_path || !CopyPath(lock, held.lock_path)) return without_lock("name too long");

  const hostio::Result<int> fd = CreateTempLockFile(temp);
  if (!fd.ok()) {
    const int create_error = fd.status().code;
    if (create_error == EACCES || create_error == EPERM || create_error == EROFS) {
      return without_lock(fd.status().message);
    }
    return not_taken(fd.status().message);
  }
  const bool written = ::fchmod(*fd, 0644) == 0 && WriteWhole(*fd, UucpLockText(held.pid));
  const int write_error = errno;
  if (::close(*fd) != 0 || !written) return not_taken(ErrorText(written ? errno : write_error));

  Status linked = LinkLockName(temp, lock);
  if (!linked.ok()) DropLockClaim();
  return linked;
}

}  // namespace

std::optional<std::string> ReasonInUseBeforeOpen(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;  // the open tells
  if (IsSystemConsole(st.st_rdev)) return "is the system console";
  if (IsOwnTerminal(st.st_rdev)) return "is this program's own terminal";
  const std::vector<std::string> names = UucpLockNames(ResolvedPath(path));
  for (const std::string& folder : LockFolders()) {
    for (const std::string& name : names) {
      LockFileOwner found = OwnerOf(folder + "/LCK.." + name);
      if (found.owner == LockOwner::kLive) return std::move(found.reason);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReasonInUseAfterOpen(int fd) {
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    return "in use: another program has it in exclusive mode (TIOCEXCL)";
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return "in use: another program holds an flock lock on it";
  }
  return std::nullopt;
}

hostio::Result<std::unique_ptr<PortHold>> PortHold::Take(int fd, const termios& found, const std::string& path,
                                                         const std::function<void(const std::string&)>& notice) {
  assert(held.state.load() == kFree);
  held.fd = fd;
  held.found = found;
  if (!CopyPath(path, held.device_path)) held.device_path[0] = '\0';
  held.pid = ::getpid();
  held.pending_signal = 0;
  held.state.store(kHeld);
  std::unique_ptr<PortHold> hold(new PortHold(fd, notice));

  if (Status locked = TakeUucpLock(path, notice); !locked.ok()) return locked;
  // Set before the call: letting go of a mode that was not taken is harmless.
  held.exclusive = true;
  if (::ioctl(fd, TIOCEXCL) != 0) held.exclusive = false;
  held.settings_taken = true;
  return hold;
}

PortHold::~PortHold() {
  int expected = kHeld;
  if (!held.state.compare_exchange_strong(expected, kGivingBack)) {
    // A signal handler on another thread is giving the port back and ends
    // the run; the device must stay open until it has.
    for (;;) ::pause();
  }
  const int restore_error = GiveBackHeld();
  ::close(fd_);
  held.settings_taken = false;
  held.exclusive = false;
  held.has_lock_path = false;
  held.has_temp_path = false;
  held.fd = -1;
  held.state.store(kFree);
  if (restore_error != 0 && notice_) {
    notice_(std::string("cannot give the device its settings back: ") + ErrorText(restore_error) +
            "; it keeps the probe's settings");
  }
  if (const int signal_number = held.pending_signal.exchange(0); signal_number != 0) {
    hostio::EndBySignal(signal_number);
  }
}

bool GivePortBackNow(int signal_number) {
  int expected = kHeld;
  if (held.state.compare_exchange_strong(expected, kGivingBack)) {
    const int saved_errno = errno;
    if (const int error = GiveBackHeld(); error != 0) TellRestoreFailedNow(error);
    errno = saved_errno;
    return true;
  }
  if (expected != kGivingBack) return true;
  held.pending_signal.store(signal_number);
  // The main line may have finished between the two looks.
  return held.state.load() != kGivingBack;
}

}  // namespace modemprobe
