#pragma once
// How other programs say that a tty device is theirs, as far as it is text:
// the names and contents of UUCP lock files, and the device numbers that
// sysfs and /proc give for the system console and a controlling terminal.
// Pure; the host side (host/port_hold.cpp) reads the files and asks the kernel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemprobe {

// The names after "LCK.." under which programs lock the device at
// `device_path` (a resolved path). A device right under /dev has one name,
// "ttyS0". One in a subfolder of /dev has three spellings in use: the path
// below /dev with "/" as "_" (minicom, pppd, ser2net; the one this program
// creates, listed first), with "/" as ":" (liblockdev), and its last
// component alone (cu). A device outside /dev has its last component. A
// program given the device by a link names its lock after the link, which
// no list made from the device finds: port_users.h covers that.
std::vector<std::string> UucpLockNames(std::string_view device_path);

// The text of a lock file held by `pid`: ten columns, then a line feed.
std::string UucpLockText(long pid);

// The process a lock file's text names, or nothing when the text holds no
// process number (empty, garbled, zero or negative).
std::optional<long> UucpLockOwner(std::string_view text);

struct DeviceNumbers {
  unsigned major = 0;
  unsigned minor = 0;
  bool operator==(const DeviceNumbers&) const = default;
};

// "4:64\n", as in /sys/class/tty/NAME/dev.
std::optional<DeviceNumbers> ParseDeviceNumbers(std::string_view text);

// The controlling terminal in the text of /proc/self/stat (its tty_nr), or
// nothing when the process has none or the text cannot be read.
std::optional<DeviceNumbers> ControllingTerminalFromStat(std::string_view text);

// The words of a text separated by blanks and line ends, as in
// /sys/class/tty/console/active.
std::vector<std::string> Words(std::string_view text);

}  // namespace modemprobe
