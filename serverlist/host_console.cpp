/*
 * Gives SRVLIST its host console: a terminal's standard input is switched to non-canonical,
 * no-echo mode so a waiting key can be polled without being read, and text is placed at screen
 * positions with cursor escapes. The saved settings sit in file-scope state because a signal
 * handler must reach them. The constructor saves them and installs the handlers before switching
 * modes, and the destructor restores them. Also supplies the calendar clock and a file creation
 * that matches existing names regardless of letter case.
 */
#include "serverlist/host_console.h"

#include <dirent.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

namespace serverlist {
namespace {

// The terminal settings to restore; read by the signal handler.
termios saved_termios;
// Set only once saved_termios holds real settings, so neither the handler nor the destructor
// restores an unfilled copy.
volatile std::sig_atomic_t termios_saved = 0;

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminal() {
  // TCSANOW keeps pending input, so a key pressed during the run reaches the shell.
  if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

void RestoreAndReraise(int signal_number) {
  RestoreTerminal();
  // Putting back the default action before raising again lets the process end the way the signal
  // would have ended it.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

HostConsole::HostConsole() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0) return;
  termios raw = saved_termios;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The settings are marked saved and the handlers installed before the switch, so a signal that
  // comes just after it still restores the terminal; if the switch fails, keyboard_ stays false
  // and KeyWaiting always answers false.
  termios_saved = 1;
  for (int signal_number : kRestoreSignals) std::signal(signal_number, RestoreAndReraise);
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
  // A zero timeout only looks, and the key stays in the input buffer unread.
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void HostConsole::ShowAt(int row, int column, std::string_view text) {
  // Redirected output gets the bare text without the cursor move.
  if (isatty(STDOUT_FILENO)) std::printf("\x1b[%d;%dH", row, column);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::int32_t CalendarClock::NowSeconds() { return static_cast<std::int32_t>(std::time(nullptr)); }

std::FILE* CreateDosFile(const char* dos_name, int* error) {
  std::string name = dos_name;
  if (DIR* directory = opendir(".")) {
    while (const dirent* entry = readdir(directory)) {
      // The loop keeps the last spelling that matches regardless of case, for example "out.txt"
      // for "OUT.TXT", unless an exact match breaks out first; with no match, or no readable
      // directory, the name is used as given.
      if (strcasecmp(entry->d_name, dos_name) != 0) continue;
      name = entry->d_name;
      if (name == dos_name) break;  // an exact match wins over other spellings
    }
    closedir(directory);
  }
  std::FILE* file = std::fopen(name.c_str(), "w+");
  if (file == nullptr) *error = errno;
  return file;
}

}  // namespace serverlist
