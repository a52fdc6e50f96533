#pragma once
// The serial service on a SerialPort device: one port at a time, opened from
// a settings text, with 512-byte receive and transmit rings that two threads beside the
// caller keep moving (the port's event handling), the DSR wait of the open
// and the CTS/DSR wait before each byte sent.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "hostio/status.h"
#include "modemprobe/clock.h"
#include "modemprobe/serial_port.h"
#include "modemprobe/serial_service.h"

namespace modemprobe {

inline constexpr size_t kSerialBufferSize = 512;
// Ten times the larger of the carrier wait (0) and the DSR wait (1000 ms).
inline constexpr std::chrono::milliseconds kOpenDsrWait{10000};
inline constexpr std::chrono::milliseconds kSendLineWait{1000};
// How often a line wait looks at the modem-control lines again.
inline constexpr std::chrono::milliseconds kLinePoll{10};

class BufferedSerialService final : public SerialService {
 public:
  BufferedSerialService(SerialPorts& ports, Clock& clock);
  ~BufferedSerialService() override;

  Status Open(std::string_view settings_text) override;
  Status Send(std::string_view text) override;
  size_t WaitingCount() override;
  Status Read(size_t count, std::string* bytes) override;
  Status Close() override;

 private:
  struct OpenPort;
  // Throws std::system_error when a thread cannot be started.
  void StartEventHandling(OpenPort& port);
  Status WaitForLines(SerialPort& device, bool cts, bool dsr, std::chrono::milliseconds limit);
  void Release();

  SerialPorts& ports_;
  Clock& clock_;
  std::unique_ptr<OpenPort> port_;
};

}  // namespace modemprobe
