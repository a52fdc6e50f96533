#pragma once
// COM1 to COM4 as tty devices: COMn is the device named by DOS_COMn
// (default /dev/ttyS0 to /dev/ttyS3).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "hostio/result.h"
#include "hostio/status.h"
#include "modemprobe/serial_port.h"

namespace modemprobe {

class TtyPorts final : public SerialPorts {
 public:
  // Takes one line about a port that exists but is not probed, for the user.
  using Notice = std::function<void(const std::string&)>;

  // paths[n - 1] is the device of COMn.
  TtyPorts(std::array<std::string, 4> paths, Notice notice) : paths_(std::move(paths)), notice_(std::move(notice)) {}
  // The devices named by DOS_COM1 to DOS_COM4, or the defaults.
  static TtyPorts FromEnvironment(Notice notice);

  // A device that does not exist, cannot be opened or is not a terminal is
  // a port without an address; so is one that another program uses (see
  // port_hold.h and port_users_scan.h), which is left as it is. A device that exists but cannot be
  // opened, and one in use, get a notice saying why.
  hostio::Result<std::unique_ptr<SerialPort>> Open(int port) override;

 private:
  void Tell(const std::string& line) const;
  // The port's reason to be left alone (told, and an EBUSY error).
  Status LeftAlone(const std::string& name, const std::string& reason) const;

  std::array<std::string, 4> paths_;
  Notice notice_;
};

}  // namespace modemprobe
