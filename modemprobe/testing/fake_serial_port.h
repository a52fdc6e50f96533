#pragma once
// A serial device for unit tests: the test sets its modem lines, feeds it
// received bytes with their errors, and reads back what the service did to
// it (DTR and RTS, the settings, the bytes transmitted).

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hostio/result.h"
#include "hostio/status.h"
#include "modemprobe/serial_port.h"

namespace modemprobe {

struct FakeLine {
  struct Chunk {
    std::string bytes;
    LineErrors errors;
  };

  // Set by the test.
  bool present = true;
  ModemLines lines{true, true, false};
  // When set, gives the lines instead of `lines` (to change them over time).
  std::function<ModemLines()> script;
  // The device refuses this step of the open: "Configure", "DiscardInput"
  // or "RaiseDtrRts".
  std::string refuse;

  // Recorded.
  bool open = false;
  std::vector<bool> dtr_rts;  // every change, in order
  LineSettings settings;
  int discards = 0;
  std::string transmitted;

  void Feed(std::string bytes, LineErrors errors = {}) {
    std::lock_guard lock(mutex);
    incoming.push_back({std::move(bytes), errors});
    changed.notify_all();
  }
  // Returns once the service has taken every chunk fed and waits for more.
  void WaitUntilTaken() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return incoming.empty() && receiver_waiting; });
  }
  std::string Transmitted() {
    std::lock_guard lock(mutex);
    return transmitted;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Chunk> incoming;
  bool receiver_waiting = false;
  bool interrupted = false;
};

class FakeSerialPort final : public SerialPort {
 public:
  explicit FakeSerialPort(FakeLine& line) : line_(line) {
    std::lock_guard lock(line_.mutex);
    line_.open = true;
    line_.interrupted = false;
  }
  ~FakeSerialPort() override {
    std::lock_guard lock(line_.mutex);
    line_.open = false;
  }
  Status Configure(const LineSettings& settings) override {
    std::lock_guard lock(line_.mutex);
    if (line_.refuse == "Configure") return Status::Error(EIO, "refused");
    line_.settings = settings;
    return Status::Ok();
  }
  Status DiscardInput() override {
    std::lock_guard lock(line_.mutex);
    if (line_.refuse == "DiscardInput") return Status::Error(EIO, "refused");
    ++line_.discards;
    return Status::Ok();
  }
  Status SetDtrRts(bool on) override {
    std::lock_guard lock(line_.mutex);
    if (on && line_.refuse == "RaiseDtrRts") return Status::Error(EIO, "refused");
    line_.dtr_rts.push_back(on);
    return Status::Ok();
  }
  hostio::Result<ModemLines> ReadModemLines() override {
    std::lock_guard lock(line_.mutex);
    return line_.script ? line_.script() : line_.lines;
  }
  Status Receive(std::span<uint8_t> buffer, size_t* count, LineErrors* errors) override {
    std::unique_lock lock(line_.mutex);
    line_.receiver_waiting = true;
    line_.changed.notify_all();
    line_.changed.wait(lock, [this] { return line_.interrupted || !line_.incoming.empty(); });
    line_.receiver_waiting = false;
    if (line_.interrupted) return Status::Error(ECANCELED, "closed");
    FakeLine::Chunk& chunk = line_.incoming.front();
    *count = std::min(buffer.size(), chunk.bytes.size());
    std::copy_n(chunk.bytes.begin(), *count, buffer.begin());
    *errors = chunk.errors;
    chunk.errors = LineErrors{};
    chunk.bytes.erase(0, *count);
    if (chunk.bytes.empty()) line_.incoming.pop_front();
    return Status::Ok();
  }
  Status Transmit(uint8_t byte) override {
    std::lock_guard lock(line_.mutex);
    line_.transmitted.push_back(static_cast<char>(byte));
    return Status::Ok();
  }
  Status Drain() override { return Status::Ok(); }
  void Interrupt() override {
    std::lock_guard lock(line_.mutex);
    line_.interrupted = true;
    line_.changed.notify_all();
  }

 private:
  FakeLine& line_;
};

class FakePorts final : public SerialPorts {
 public:
  FakeLine com[4];
  hostio::Result<std::unique_ptr<SerialPort>> Open(int port) override {
    FakeLine& line = com[port - 1];
    if (!line.present) return Status::Error(ENOENT, "no such port");
    return std::unique_ptr<SerialPort>(std::make_unique<FakeSerialPort>(line));
  }
};

}  // namespace modemprobe
