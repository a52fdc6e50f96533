#pragma once
// SRVLIST's console, clock and output file on the host.
//
// HostConsole: when standard input is a terminal, it is put in non-canonical
// mode without echo for the run, so that a keystroke can be seen waiting
// without being read; the settings come back on every exit, signals
// included, and the key stays for the shell. Without a terminal there is no
// keyboard and so no abort.

#include <cstdio>
#include <termios.h>

#include "serverlist/srvlist.h"

namespace serverlist {

class HostConsole final : public Console {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  bool KeyWaiting() override;
  void ShowAt(int row, int column, std::string_view text) override;

 private:
  bool keyboard_ = false;
};

class CalendarClock final : public Clock {
 public:
  std::int32_t NowSeconds() override;
};

// Creates `dos_name` in the current directory for reading and writing,
// emptying it. An existing file whose name differs only in letter case is
// that file, as on DOS. On failure returns nullptr with *error = errno.
std::FILE* CreateDosFile(const char* dos_name, int* error);

}  // namespace serverlist
