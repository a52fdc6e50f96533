#include "serverlist/host/host_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "hostio/host/end_signals.h"

namespace serverlist {
namespace {

// The first signal asking the run to end; 0 until one comes.
volatile std::sig_atomic_t stop_signal = 0;

void RequestStop(int signal_number) {
  // The first asks the main line to end at its next test; a second of the
  // same kind means the user will not wait for that.
  if (stop_signal == signal_number) hostio::EndBySignal(signal_number);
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
  // SA_RESTART: the main line only looks at the request between its calls.
  hostio::CatchUnlessIgnored({SIGINT, SIGTERM, SIGHUP}, RequestStop, /*restart=*/true);
  std::signal(SIGPIPE, SIG_IGN);

  if (!isatty(STDIN_FILENO) || !ForegroundOnTerminal() || !hostio::SaveTerminal(STDIN_FILENO)) return;
  termios raw{};
  if (tcgetattr(STDIN_FILENO, &raw) != 0) return;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  hostio::CatchUnlessIgnored({SIGQUIT}, hostio::EndBySignal);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  keyboard_ = true;
}

HostConsole::~HostConsole() {
  hostio::RestoreSavedTerminal();
  hostio::ForgetSavedTerminal();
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

}  // namespace serverlist
