#include "modemprobe/buffered_serial_service.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "modemprobe/byte_ring.h"
#include "modemprobe/settings_text.h"

namespace modemprobe {

// Everything that lives while a port is open. The mutex stands for the
// port's events being held off: the two threads and the caller take it to
// touch the rings, the flags and the error record.
struct BufferedSerialService::OpenPort {
  std::unique_ptr<SerialPort> device;
  std::mutex mutex;
  std::condition_variable changed;
  ByteRing<kSerialBufferSize> rx;
  ByteRing<kSerialBufferSize> tx;
  bool tx_busy = false;  // the transmitter holds a byte
  bool held = false;     // CTS or DSR is off
  std::chrono::nanoseconds held_since{0};
  bool overflow = false;
  LineErrors errors;
  bool closing = false;
  bool receiving = true;
  Status receive_end;  // why reception stopped, once it has
  std::thread receiver;
  std::thread transmitter;
};

BufferedSerialService::BufferedSerialService(SerialPorts& ports, Clock& clock) : ports_(ports), clock_(clock) {}

BufferedSerialService::~BufferedSerialService() { Close(); }

Status BufferedSerialService::WaitForLines(SerialPort& device, bool cts, bool dsr, std::chrono::milliseconds limit) {
  const auto start = clock_.Monotonic();
  for (;;) {
    const hostio::Result<ModemLines> read = device.ReadModemLines();
    if (!read.ok()) return read.status();
    const ModemLines& lines = *read;
    if ((!cts || lines.cts) && (!dsr || lines.dsr)) return Status::Ok();
    const auto waited = clock_.Monotonic() - start;
    if (waited >= limit) {
      return Status::Error(ETIMEDOUT, std::string("line time-out: ") + (cts && !lines.cts ? "CTS" : "DSR") +
                                          " stayed off for " + std::to_string(limit.count()) + " ms");
    }
    clock_.SleepFor(std::min<std::chrono::nanoseconds>(kLinePoll, limit - waited));
  }
}

Status BufferedSerialService::Open(std::string_view settings_text) {
  if (port_) return Status::Error(EBUSY, "a port is already open");
  const auto settings = ParseSettingsText(settings_text);
  if (!settings) return Status::Error(EINVAL, "malformed settings text '" + std::string(settings_text) + "'");

  hostio::Result<std::unique_ptr<SerialPort>> opened = ports_.Open(settings->port);
  if (!opened.ok()) return opened.status();
  std::unique_ptr<SerialPort> device = std::move(*opened);
  Status status;
  // Once the device is open, every failure leaves DTR and RTS low, as a
  // modem must not see a port that is not open as ready.
  auto give_up = [&device](Status why) {
    device->SetDtrRts(false);
    return why;
  };
  if (status = device->Configure(settings->line); !status.ok()) return give_up(status);
  if (status = device->DiscardInput(); !status.ok()) return give_up(status);
  if (status = device->SetDtrRts(true); !status.ok()) return give_up(status);

  // Without memory for the buffers or room for the two threads the port is
  // not open; that is one more failed open, not the end of the run.
  try {
    port_ = std::make_unique<OpenPort>();
  } catch (const std::bad_alloc&) {
    return give_up(Status::Error(ENOMEM, "no memory for the port's buffers"));
  }
  OpenPort& port = *port_;
  port.device = std::move(device);
  try {
    StartEventHandling(port);
  } catch (const std::system_error& e) {
    port.device->SetDtrRts(false);
    Release();
    return Status::Error(e.code().value() != 0 ? e.code().value() : EAGAIN,
                         std::string("cannot start the port's event handling: ") + e.what());
  } catch (const std::bad_alloc&) {
    port.device->SetDtrRts(false);
    Release();
    return Status::Error(ENOMEM, "no memory for the port's event handling");
  }

  status = WaitForLines(*port.device, /*cts=*/false, /*dsr=*/true, kOpenDsrWait);
  if (!status.ok()) {
    port.device->SetDtrRts(false);
    Release();
    return status;
  }
  return Status::Ok();
}

// The port's event handling: one thread takes what the device receives into
// the receive ring, the other feeds the transmitter from the transmit ring.
void BufferedSerialService::StartEventHandling(OpenPort& port) {
  port.receiver = std::thread([&port] {
    std::array<uint8_t, 256> buffer;
    for (;;) {
      size_t count = 0;
      LineErrors errors;
      Status received = port.device->Receive(buffer, &count, &errors);
      std::lock_guard lock(port.mutex);
      if (!received.ok()) {
        port.receiving = false;
        port.receive_end = received;
        port.changed.notify_all();
        return;
      }
      port.errors.overrun |= errors.overrun;
      port.errors.framing |= errors.framing;
      port.errors.brk |= errors.brk;
      for (size_t i = 0; i < count; ++i) {
        if (port.rx.full()) {
          port.overflow = true;
        } else {
          port.rx.push(buffer[i]);
        }
      }
      port.changed.notify_all();
    }
  });
  port.transmitter = std::thread([this, &port] {
    std::unique_lock lock(port.mutex);
    for (;;) {
      port.changed.wait(lock, [&port] { return port.closing || !port.tx.empty(); });
      if (port.tx.empty()) return;
      lock.unlock();
      const hostio::Result<ModemLines> lines = port.device->ReadModemLines();
      const bool held = !lines.ok() || !lines->cts || !lines->dsr;
      lock.lock();
      if (held && !port.held) port.held_since = clock_.Monotonic();
      port.held = held;
      if (held) {
        // Let a closing caller see the hold and time it.
        port.changed.notify_all();
        lock.unlock();
        clock_.SleepFor(kLinePoll);
        lock.lock();
        if (port.closing && port.tx.empty()) return;
        continue;
      }
      const uint8_t byte = port.tx.pop();
      port.tx_busy = true;
      lock.unlock();
      const Status sent = port.device->Transmit(byte);
      lock.lock();
      port.tx_busy = false;
      port.changed.notify_all();
      if (!sent.ok()) {
        port.tx.clear();
        if (port.closing) return;
      }
    }
  });
}

Status BufferedSerialService::Send(std::string_view text) {
  if (!port_) return Status::Error(EBADF, "the port is not open");
  OpenPort& port = *port_;
  std::string bytes(text);
  bytes.push_back('\r');
  for (char c : bytes) {
    if (Status status = WaitForLines(*port.device, /*cts=*/true, /*dsr=*/true, kSendLineWait); !status.ok()) {
      return status;
    }
    std::unique_lock lock(port.mutex);
    port.changed.wait(lock, [&port] { return !port.tx.full(); });
    port.tx.push(static_cast<uint8_t>(c));
    port.changed.notify_all();
  }
  return Status::Ok();
}

size_t BufferedSerialService::WaitingCount() {
  if (!port_) return 0;
  std::lock_guard lock(port_->mutex);
  return port_->rx.size();
}

Status BufferedSerialService::Read(size_t count, std::string* bytes) {
  bytes->clear();
  if (count == 0) return Status::Ok();
  if (!port_) return Status::Error(EBADF, "the port is not open");
  OpenPort& port = *port_;
  std::unique_lock lock(port.mutex);
  std::string taken;
  while (taken.size() < count) {
    if (port.errors.any() || port.overflow) {
      const std::string what = port.overflow         ? "receive buffer overflow"
                               : port.errors.overrun ? "overrun"
                               : port.errors.framing ? "framing error"
                                                     : "break";
      port.errors = LineErrors{};
      port.overflow = false;
      return Status::Error(EIO, "receive error: " + what);
    }
    if (port.rx.empty()) {
      if (!port.receiving) return port.receive_end;
      port.changed.wait(lock);
      continue;
    }
    taken.push_back(static_cast<char>(port.rx.pop()));
  }
  *bytes = std::move(taken);
  return Status::Ok();
}

Status BufferedSerialService::Close() {
  if (!port_) return Status::Ok();
  OpenPort& port = *port_;
  Status status;
  {
    // Let the transmitter empty its ring unless a line holds it for as long
    // as a send would wait.
    std::unique_lock lock(port.mutex);
    port.changed.wait(lock, [&] {
      return (port.tx.empty() && !port.tx_busy) || (port.held && clock_.Monotonic() - port.held_since >= kSendLineWait);
    });
    if (!port.tx.empty()) status = Status::Error(ETIMEDOUT, "line time-out while closing: CTS or DSR stayed off");
  }
  if (Status drained = port.device->Drain(); status.ok()) status = drained;
  if (Status lowered = port.device->SetDtrRts(false); status.ok()) status = lowered;
  Release();
  return status;
}

// Stops both threads, discards what is left, and lets the device go.
void BufferedSerialService::Release() {
  OpenPort& port = *port_;
  {
    std::lock_guard lock(port.mutex);
    port.closing = true;
    port.tx.clear();
    port.changed.notify_all();
  }
  port.device->Interrupt();
  // Either thread may be missing when the open could not start it.
  if (port.receiver.joinable()) port.receiver.join();
  if (port.transmitter.joinable()) port.transmitter.join();
  port_.reset();
}

}  // namespace modemprobe
