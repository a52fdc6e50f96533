#pragma once
// The serial port service as the probe calls it: one port at a time, opened
// from a settings text. BufferedSerialService implements it on a SerialPort
// device; the probe's unit tests use a scripted fake.

#include <cstddef>
#include <string>
#include <string_view>

#include "hostio/status.h"

namespace modemprobe {

class SerialService {
 public:
  virtual ~SerialService() = default;
  // settings_text: "COMn:speed,parity,data bits,stop bits", e.g. "COM1:1200,N,8,1".
  virtual hostio::Status Open(std::string_view settings_text) = 0;
  // Sends the text and then the line end, a carriage return.
  virtual hostio::Status Send(std::string_view text) = 0;
  virtual size_t WaitingCount() = 0;
  // Exactly `count` bytes in arrival order, waiting for them if need be.
  virtual hostio::Status Read(size_t count, std::string* bytes) = 0;
  // Closing a port that is not open does nothing.
  virtual hostio::Status Close() = 0;
};

}  // namespace modemprobe
