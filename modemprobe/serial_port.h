#pragma once
// One serial line device as the host offers it: line settings, the
// modem-control lines, and bytes in and out with the receive errors the
// driver saw. The serial service (BufferedSerialService) builds the buffers,
// waits and event handling on top. TtyPorts opens it on termios; unit tests
// use FakeSerialPort (testing/fake_serial_port.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "hostio/result.h"
#include "hostio/status.h"

namespace modemprobe {

using hostio::Status;

struct LineSettings {
  int speed_bps = 1200;
  char parity = 'N';  // N, E, O, M or S
  int data_bits = 8;
  int stop_bits = 1;
};

struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool dcd = false;
};

struct LineErrors {
  bool overrun = false;
  bool framing = false;
  bool brk = false;
  bool any() const { return overrun || framing || brk; }
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Raw mode: every byte is data; nothing is added or changed on output.
  virtual Status Configure(const LineSettings& settings) = 0;
  virtual Status DiscardInput() = 0;
  virtual Status SetDtrRts(bool on) = 0;
  virtual hostio::Result<ModemLines> ReadModemLines() = 0;
  // Blocks until bytes have arrived or a receive error was seen; fails once
  // Interrupt() has been called or the device is gone.
  virtual Status Receive(std::span<uint8_t> buffer, size_t* count, LineErrors* errors) = 0;
  // Hands one byte to the transmitter; blocks while the device has no room.
  virtual Status Transmit(uint8_t byte) = 0;
  // Returns when every byte handed over has left the line.
  virtual Status Drain() = 0;
  // Wakes Receive and Transmit for good, from any thread.
  virtual void Interrupt() = 0;
};

// The machine's serial ports COM1 to COM4.
class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Fails at once when the port has no device.
  virtual hostio::Result<std::unique_ptr<SerialPort>> Open(int port) = 0;
};

}  // namespace modemprobe
