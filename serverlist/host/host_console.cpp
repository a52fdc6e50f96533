#include "serverlist/host/host_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "hostio/dos_name.h"
#include "serverlist/host/own_file.h"

namespace serverlist {
namespace {

// The terminal settings to restore; read by the signal handlers.
termios saved_termios;
volatile std::sig_atomic_t termios_saved = 0;
// The first signal asking the run to end; 0 until one comes.
volatile std::sig_atomic_t stop_signal = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RestoreTerminal() {
  // TCSANOW keeps pending input, so a key pressed during the run reaches the shell.
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void RestoreAndReraise(int signal_number) {
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void RequestStop(int signal_number) {
  // The first asks the main line to end at its next test; a second of the
  // same kind means the user will not wait for that.
  if (stop_signal == signal_number) {
    RestoreAndReraise(signal_number);
    return;
  }
  if (stop_signal == 0) stop_signal = signal_number;
}

bool ForegroundOnTerminal() {
  // A background job that touched the terminal's settings would be stopped
  // by SIGTTOU before it ever created its file.
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground != -1 && foreground == getpgrp();
}

}  // namespace

HostConsole::HostConsole() {
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kStopSignals) {
    // A signal ignored when SRVLIST started (nohup, a background job of a
    // script) stays ignored, as its starter wished.
    struct sigaction previous = {};
    if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      sigaction(signal_number, &previous, nullptr);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);

  if (!isatty(STDIN_FILENO) || !ForegroundOnTerminal() || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
  termios raw = saved_termios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  termios_saved = 1;
  std::signal(SIGQUIT, RestoreAndReraise);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  keyboard_ = true;
}

HostConsole::~HostConsole() {
  RestoreTerminal();
  termios_saved = 0;
}

bool HostConsole::KeyWaiting() {
  if (!keyboard_) return false;
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

bool HostConsole::AbortRequested() { return stop_signal != 0; }

void HostConsole::ShowAt(int row, int column, std::string_view text) {
  // Nothing is left to report a failed message to: SRVLIST ends with exit
  // code 1 all the same.
  if (isatty(STDOUT_FILENO)) std::printf("\x1b[%d;%dH", row, column);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The same clock the IPX driver bounds its waits by (system_clock, which is
// CLOCK_REALTIME): time() reads a coarser copy that turns to the next second
// a few milliseconds late, which would cost the run a pass of waits.
std::int32_t CalendarClock::NowSeconds() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(now.count())));
}

DosTextFile::DosTextFile(int fd) : fd_(fd) { pending_.reserve(kPieceBytes + 256); }

DosTextFile::~DosTextFile() { Close(); }

int DosTextFile::WriteLine(std::string_view line) {
  if (error_ != 0) return error_;
  pending_.append(line);
  return pending_.size() >= kPieceBytes ? Flush() : 0;
}

int DosTextFile::Flush() {
  if (error_ != 0) return error_;
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + written, pending_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno, written);
    if (n == 0) return Fail(EIO, written);
    written += static_cast<std::size_t>(n);
  }
  whole_lines_end_ += static_cast<off_t>(written);
  pending_.clear();
  return 0;
}

int DosTextFile::Fail(int error, std::size_t written) {
  error_ = error;
  // The held lines are whole, so what reached the file ends with whole lines
  // up to its last line end; the rest of that piece goes.
  const std::size_t last_end = std::string_view(pending_.data(), written).rfind('\n');
  const std::size_t keep = last_end == std::string_view::npos ? 0 : last_end + 1;
  // A device such as /dev/full cannot be cut, and nothing reached it.
  [[maybe_unused]] const int cut = ftruncate(fd_, whole_lines_end_ + static_cast<off_t>(keep));
  pending_.clear();
  return error_;
}

int DosTextFile::Close() {
  if (fd_ < 0) return error_;
  Flush();
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

std::unique_ptr<OutputFile> CreateDosFile(const char* dos_name, int* error) {
  // A name we could not look for might stand beside another spelling of it,
  // which would then survive as a stale copy: not writing is the sound way.
  std::optional<std::string> existing;
  if (hostio::Status lookup = hostio::FindDosName(".", dos_name, &existing); !lookup.ok()) {
    *error = lookup.code;
    return nullptr;
  }
  const std::string name = existing.value_or(dos_name);
  const int dir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *error = errno;
    return nullptr;
  }
  const int fd = OpenOwnRegularFile(dir, name.c_str(), error);
  close(dir);
  if (fd < 0) return nullptr;
  return std::make_unique<DosTextFile>(fd);
}

}  // namespace serverlist
