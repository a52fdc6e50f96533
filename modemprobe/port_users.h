#pragma once
// Which other process has a tty device open, from what /proc shows of each
// process: the devices its descriptors name, and the pseudo-terminals whose
// master side it holds. Pure; host/port_users_scan.cpp reads /proc.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modemprobe/port_in_use.h"

namespace modemprobe {

// One process as /proc shows it.
struct ProcessFiles {
  long pid = 0;
  // The character devices its descriptors name, whatever path they were
  // opened by.
  std::vector<DeviceNumbers> devices;
  // The index of each pseudo-terminal whose master side it holds (the
  // tty-index of a /dev/ptmx descriptor).
  std::vector<unsigned> pty_masters;
};

// The index N of the pseudo-terminal whose slave side is `device`
// (/dev/pts/N), or nothing for any other device.
std::optional<unsigned> PtySlaveIndex(DeviceNumbers device);

// Whether `process` uses the port `device`: it has the device open and is
// not what provides it. A process that holds the master side of that very
// pseudo-terminal is the far end of the line (socat, a modem emulator) even
// when it keeps the slave side open too.
bool UsesPort(const ProcessFiles& process, DeviceNumbers device);

// The tty-index in the text of /proc/PID/fdinfo/FD of a /dev/ptmx
// descriptor, or nothing when the text holds none.
std::optional<unsigned> PtyIndexFromFdinfo(std::string_view text);

// A process's name (/proc/PID/comm) fit for one line of a message: without
// its line end, a control character or a byte outside ASCII shown as '?'.
std::string ProcessName(std::string_view comm);

// "in use by process 812 (minicom)": why the port is left alone.
std::string InUseByProcess(long pid, std::string_view comm);

}  // namespace modemprobe
