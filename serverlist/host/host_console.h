#pragma once
// SRVLIST's Console on the host: the user's terminal.
//
// When standard input is a terminal and SRVLIST is its foreground job, the
// terminal is put in non-canonical mode without echo for the run, so that a
// keystroke can be seen waiting without being read; the settings come back
// on every exit, signals included, and the key stays for the shell. Without
// a terminal, and in the background, there is no keyboard and so no keyboard
// abort. SIGINT, SIGTERM and SIGHUP ask the run to end as a key would; a
// second one of the same kind ends it at once. A closed pipe on standard
// output or error is an error of that write, not the end.

#include <string_view>

#include "serverlist/srvlist.h"

namespace serverlist {

class HostConsole final : public Console {
 public:
  HostConsole();
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  bool KeyWaiting() override;
  bool AbortRequested() override;
  void ShowAt(int row, int column, std::string_view text) override;

 private:
  bool keyboard_ = false;
};

}  // namespace serverlist
