// The serial ports on termios. This file and port_hold.cpp (which ports are
// in use, and the hold on the port being probed) are the ones of the modem
// probe that include the tty headers: raw mode, the modem-control ioctls
// (TIOCMGET, TIOCMBIS, TIOCMBIC), the driver's error counters (TIOCGICOUNT)
// and PARMRK marking of framing errors and breaks.
//
// A device without modem-control lines (a pseudo-terminal, an adapter wired
// with three lines) answers the modem-control ioctls with ENOTTY or EINVAL;
// its lines count as always on, so the port works as a three-wire link.

#include "modemprobe/host/tty_ports.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "modemprobe/host/port_hold.h"
#include "modemprobe/host/port_users_scan.h"
#include "modemprobe/parmrk_decoder.h"

namespace modemprobe {
namespace {

bool NoSuchControl(int error) { return error == ENOTTY || error == EINVAL; }

std::optional<speed_t> SpeedConstant(int bps) {
  switch (bps) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return std::nullopt;
  }
}

class TtySerialPort final : public SerialPort {
 public:
  // The hold gives the device back as it was found when it goes.
  TtySerialPort(std::unique_ptr<PortHold> hold, int wake_fd, std::string path)
      : hold_(std::move(hold)), fd_(hold_->fd()), wake_fd_(wake_fd), path_(std::move(path)) {
    int lines = 0;
    three_wire_ = ::ioctl(fd_, TIOCMGET, &lines) != 0 && NoSuchControl(errno);
    has_counters_ = ::ioctl(fd_, TIOCGICOUNT, &counters_) == 0;
  }
  // The service has lowered DTR and RTS by now; the device keeps the
  // settings it had before, for whoever uses it next.
  ~TtySerialPort() override { ::close(wake_fd_); }

  Status Configure(const LineSettings& settings) override {
    const auto speed = SpeedConstant(settings.speed_bps);
    if (!speed) return Status::Error(EINVAL, path_ + ": unsupported speed " + std::to_string(settings.speed_bps));
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return Fail("tcgetattr");
    ::cfmakeraw(&t);
    // Parity errors are not looked for; framing errors and breaks are
    // marked in the data so that Receive can report them.
    t.c_iflag = INPCK | PARMRK;
    t.c_oflag = 0;
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | HUPCL;
    t.c_cflag |= settings.data_bits == 5 ? CS5 : settings.data_bits == 6 ? CS6 : settings.data_bits == 7 ? CS7 : CS8;
    if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
    switch (settings.parity) {
      case 'E': t.c_cflag |= PARENB; break;
      case 'O': t.c_cflag |= PARENB | PARODD; break;
      case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
      case 'S': t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, *speed) != 0 || ::cfsetospeed(&t, *speed) != 0) return Fail("cfsetspeed");
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return Fail("tcsetattr");
    return Status::Ok();
  }

  Status DiscardInput() override {
    if (::tcflush(fd_, TCIFLUSH) != 0) return Fail("tcflush");
    decoder_.Reset();
    return Status::Ok();
  }

  Status SetDtrRts(bool on) override {
    if (three_wire_) return Status::Ok();
    int bits = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0) return Fail(on ? "TIOCMBIS" : "TIOCMBIC");
    return Status::Ok();
  }

  hostio::Result<ModemLines> ReadModemLines() override {
    if (three_wire_) return ModemLines{true, true, true};
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) return Fail("TIOCMGET");
    return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0};
  }

  Status Receive(std::span<uint8_t> buffer, size_t* count, LineErrors* errors) override {
    *count = 0;
    *errors = LineErrors{};
    uint8_t raw[256];
    while (*count == 0 && !errors->any()) {
      if (Status status = WaitFor(POLLIN); !status.ok()) return status;
      const size_t room = std::min(sizeof raw, buffer.size());
      const ssize_t n = ::read(fd_, raw, room);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) return Fail("read");
      if (n == 0) return Status::Error(EIO, path_ + ": hung up");
      decoder_.Decode(std::span<const uint8_t>(raw, static_cast<size_t>(n)), buffer, count, errors);
      CountOverruns(errors);
    }
    return Status::Ok();
  }

  Status Transmit(uint8_t byte) override {
    for (;;) {
      const ssize_t n = ::write(fd_, &byte, 1);
      if (n == 1) return Status::Ok();
      if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail("write");
      if (Status status = WaitFor(POLLOUT); !status.ok()) return status;
    }
  }

  Status Drain() override {
    if (::tcdrain(fd_) != 0) return Fail("tcdrain");
    return Status::Ok();
  }

  void Interrupt() override {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

 private:
  Status Fail(const char* what) { return Status::FromErrno(path_ + ": " + what, errno); }

  // Blocks until the device is ready for `events` or Interrupt() was called.
  Status WaitFor(short events) {
    for (;;) {
      pollfd fds[2] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return Fail("poll");
      }
      if (fds[1].revents != 0) return Status::Error(ECANCELED, path_ + ": closed");
      if (fds[0].revents & events) return Status::Ok();
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Status::Error(EIO, path_ + ": hung up");
    }
  }

  // Overruns are not marked in the data; the driver counts them.
  void CountOverruns(LineErrors* errors) {
    if (!has_counters_) return;
    serial_icounter_struct now{};
    if (::ioctl(fd_, TIOCGICOUNT, &now) != 0) return;
    if (now.overrun != counters_.overrun || now.buf_overrun != counters_.buf_overrun) errors->overrun = true;
    counters_ = now;
  }

  std::unique_ptr<PortHold> hold_;
  int fd_;
  int wake_fd_;
  std::string path_;
  bool three_wire_ = false;
  bool has_counters_ = false;
  serial_icounter_struct counters_{};
  ParmrkDecoder decoder_;
};

// Errors of the open that mean the machine has no such port: no device
// node, or a node without hardware behind it (a ttyS without a UART).
bool NoSuchPort(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV || error == EIO;
}

// The device's group, which a user needs to be in, for a refused open.
std::string GroupHint(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  const group* owner = ::getgrgid(st.st_gid);
  if (owner == nullptr || st.st_gid == 0) return "";
  return std::string(" (the device's group is ") + owner->gr_name + ")";
}

}  // namespace

TtyPorts TtyPorts::FromEnvironment(Notice notice) {
  std::array<std::string, 4> paths;
  for (int n = 1; n <= 4; ++n) {
    const std::string name = "DOS_COM" + std::to_string(n);
    const char* value = std::getenv(name.c_str());
    paths[static_cast<size_t>(n - 1)] = value != nullptr ? value : "/dev/ttyS" + std::to_string(n - 1);
  }
  return TtyPorts(std::move(paths), std::move(notice));
}

hostio::Result<std::unique_ptr<SerialPort>> TtyPorts::Open(int port) {
  const std::string& path = paths_.at(static_cast<size_t>(port - 1));
  const std::string name = "COM" + std::to_string(port) + " (" + path + ")";
  if (const auto reason = ReasonInUseBeforeOpen(path)) return LeftAlone(name, *reason);

  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (!NoSuchPort(error)) {
      Tell(name + ": cannot open: " + std::strerror(error) + (error == EACCES ? GroupHint(path) : ""));
    }
    return Status::FromErrno(name, error);
  }
  termios found{};
  if (::tcgetattr(fd, &found) != 0) {
    Status failed = Status::FromErrno(name, errno);
    ::close(fd);
    return failed;
  }
  // After the open: exclusive mode or another's flock lock; then a program
  // that opened the port by another name, or took no lock at all.
  std::optional<std::string> reason = ReasonInUseAfterOpen(fd);
  if (!reason) reason = ReasonOpenElsewhere(fd);
  if (reason) {
    ::close(fd);
    return LeftAlone(name, *reason);
  }
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    Status failed = Status::FromErrno(name + ": eventfd", errno);
    ::close(fd);
    return failed;
  }
  // Kept by the hold until the device is given back, so it owns what it says.
  hostio::Result<std::unique_ptr<PortHold>> hold =
      PortHold::Take(fd, found, path, [notice = notice_, name](const std::string& text) {
        if (notice) notice(name + ": " + text);
      });
  if (!hold.ok()) {
    ::close(wake_fd);
    return LeftAlone(name, hold.status().message);
  }
  return std::unique_ptr<SerialPort>(std::make_unique<TtySerialPort>(std::move(*hold), wake_fd, name));
}

Status TtyPorts::LeftAlone(const std::string& name, const std::string& reason) const {
  Tell(name + ": " + reason + "; left alone");
  return Status::Error(EBUSY, name + ": " + reason);
}

void TtyPorts::Tell(const std::string& line) const {
  if (notice_) notice_(line);
}

}  // namespace modemprobe
