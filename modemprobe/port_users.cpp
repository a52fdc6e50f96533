/*
 * Decides from one process's descriptor summary whether it uses a tty. A pseudo-terminal slave
 * counts as provided, not used, when the same process holds its master. The file also pulls the
 * pty index out of fdinfo text and builds a one-line message naming the process.
 */
#include "modemprobe/port_users.h"

#include <algorithm>
#include <charconv>

namespace modemprobe {
namespace {

// Linux numbers the slave of pseudo-terminal N as 136:N.
constexpr unsigned kPtySlaveMajor = 136;
constexpr std::string_view kTtyIndex = "tty-index:";

}  // namespace

std::optional<unsigned> PtySlaveIndex(DeviceNumbers device) {
  if (device.major != kPtySlaveMajor) return std::nullopt;
  return device.minor;
}

bool UsesPort(const ProcessFiles& process, DeviceNumbers device) {
  if (std::find(process.devices.begin(), process.devices.end(), device) == process.devices.end()) return false;
  const std::optional<unsigned> pty = PtySlaveIndex(device);
  // An open device that is not a pty slave counts as used; a pty slave counts unless its index is
  // among the process's masters.
  return !pty || std::find(process.pty_masters.begin(), process.pty_masters.end(), *pty) == process.pty_masters.end();
}

std::optional<unsigned> PtyIndexFromFdinfo(std::string_view text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Only the first tty-index line is parsed; a bad value there returns nullopt rather than
    // searching further.
    if (!line.starts_with(kTtyIndex)) continue;
    line.remove_prefix(kTtyIndex.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    unsigned index = 0;
    const auto [at, error] = std::from_chars(line.data(), line.data() + line.size(), index);
    if (error != std::errc() || at != line.data() + line.size() || line.empty()) return std::nullopt;
    return index;
  }
  return std::nullopt;
}

std::string ProcessName(std::string_view comm) {
  // Only one trailing line feed is removed; any other control byte becomes '?' below.
  if (comm.ends_with('\n')) comm.remove_suffix(1);
  std::string name;
  for (const char c : comm) {
    const auto byte = static_cast<unsigned char>(c);
    name += byte < 0x20 || byte >= 0x7F ? '?' : c;
  }
  return name;
}

std::string InUseByProcess(long pid, std::string_view comm) {
  return "in use by process " + std::to_string(pid) + " (" + ProcessName(comm) + ")";
}

}  // namespace modemprobe
