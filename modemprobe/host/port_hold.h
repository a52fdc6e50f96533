#pragma once
// Leaving a port in use by another program alone, and holding the port being
// probed so that others see it in use: the checks before and after the open,
// and the hold itself (exclusive mode, an flock lock, a UUCP lock file),
// given back with the port's own settings on every way out, a signal
// included. TtyPorts uses it; there is one port held at a time.

#include <termios.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "hostio/result.h"
#include "hostio/status.h"

namespace modemprobe {

// Why the tty device at `path` belongs to someone else before it is opened:
// the system console, this process's controlling terminal, or a UUCP lock
// file naming a live process. Nothing when it does not: a free port is an
// answer, not a failure (and what cannot be read counts as in use).
std::optional<std::string> ReasonInUseBeforeOpen(const std::string& path);

// Why the device open on `fd` belongs to someone else: exclusive mode
// (TIOCEXCL, which root's open passes), or another process's flock lock.
// Nothing when it does not; the caller then holds the flock lock.
std::optional<std::string> ReasonInUseAfterOpen(int fd);

// The hold on the port being probed. Taking it makes the port ours (a UUCP
// lock file, exclusive mode) and records what a signal handler needs to give
// it back; dropping it lowers DTR and RTS, restores the settings the device
// had (tried a few times, and told through the notice when they stay off),
// lets go of exclusive mode and the lock file, and closes the device.
class PortHold {
 public:
  // `fd` is the open device at `path` with the settings `found`; the hold
  // owns it from here on, whatever the outcome. Fails when a live process
  // owns the port's UUCP lock file. A lock file that cannot be made (a
  // read-only lock folder, say) is told through `notice` and the probe goes
  // on without it.
  static hostio::Result<std::unique_ptr<PortHold>> Take(int fd, const termios& found, const std::string& path,
                                                        const std::function<void(const std::string&)>& notice);
  ~PortHold();
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;

  int fd() const { return fd_; }

 private:
  PortHold(int fd, std::function<void(const std::string&)> notice) : fd_(fd), notice_(std::move(notice)) {}
  int fd_;
  // Tells that the device could not be given its settings back.
  std::function<void(const std::string&)> notice_;
};

// For a handler of a signal that ends the run: gives the held port back now
// (async-signal-safe). Returns false when the main line is giving it back at
// this moment; it then ends the run by `signal_number` itself once done
// (hostio::EndBySignal).
bool GivePortBackNow(int signal_number);

}  // namespace modemprobe
