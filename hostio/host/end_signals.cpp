#include "hostio/host/end_signals.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace hostio {
namespace {

termios saved_settings;
volatile std::sig_atomic_t saved_fd = -1;

}  // namespace

void CatchUnlessIgnored(std::initializer_list<int> signals, void (*handler)(int), bool restart) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = restart ? SA_RESTART : 0;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : signals) {
    struct sigaction previous = {};
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

bool SaveTerminal(int fd) {
  if (tcgetattr(fd, &saved_settings) != 0) return false;
  saved_fd = fd;
  return true;
}

void RestoreSavedTerminal() {
  if (const int fd = saved_fd; fd >= 0) tcsetattr(fd, TCSANOW, &saved_settings);
}

void ForgetSavedTerminal() { saved_fd = -1; }

void EndBySignal(int signal_number) {
  RestoreSavedTerminal();
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Inside its own handler the signal is blocked: let it through now.
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
  raise(signal_number);
  // A signal whose default is not to end the process (a caller's mistake)
  // still ends it, as the caller was told.
  _exit(128 + signal_number);
}

}  // namespace hostio
