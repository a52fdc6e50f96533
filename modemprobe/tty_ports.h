#pragma once
// COM1 to COM4 as tty devices: COMn is the device named by DOS_COMn
// (default /dev/ttyS0 to /dev/ttyS3).

#include <array>
#include <string>

#include "modemprobe/uart.h"

namespace modemprobe {

class TtyPorts final : public UartPorts {
 public:
  // paths[n - 1] is the device of COMn.
  explicit TtyPorts(std::array<std::string, 4> paths) : paths_(std::move(paths)) {}
  // The devices named by DOS_COM1 to DOS_COM4, or the defaults.
  static TtyPorts FromEnvironment();

  // A device that does not exist, cannot be opened or is not a terminal is
  // a port without an address.
  std::unique_ptr<Uart> Open(int port, Status* status) override;

 private:
  std::array<std::string, 4> paths_;
};

}  // namespace modemprobe
