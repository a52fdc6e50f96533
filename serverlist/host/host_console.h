#pragma once
// SRVLIST's console, clock and output file on the host.
//
// HostConsole: when standard input is a terminal and SRVLIST is its
// foreground job, the terminal is put in non-canonical mode without echo for
// the run, so that a keystroke can be seen waiting without being read; the
// settings come back on every exit, signals included, and the key stays for
// the shell. Without a terminal, and in the background, there is no keyboard
// and so no keyboard abort. SIGINT, SIGTERM and SIGHUP ask the run to end as
// a key would; a second one of the same kind ends it at once. A closed pipe
// on standard output or error is an error of that write, not the end.
//
// DosTextFile: SAPOUT.TXT. Lines are gathered and written in large pieces;
// every write is checked, and a piece that does not fit is cut back to its
// last whole line.

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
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

class CalendarClock final : public Clock {
 public:
  std::int32_t NowSeconds() override;
};

class DosTextFile final : public OutputFile {
 public:
  explicit DosTextFile(int fd);
  ~DosTextFile() override;
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  int WriteLine(std::string_view line) override;
  int Flush() override;
  int Close() override;

  // Lines are held back until this much is gathered.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

 private:
  int Fail(int error, std::size_t written);

  int fd_;
  int error_ = 0;
  off_t whole_lines_end_ = 0;  // the file's size: whole lines only
  std::string pending_;        // whole lines not yet written
};

// Creates `dos_name` in the current directory for reading and writing,
// emptying it. An existing file whose name differs only in letter case is
// that file, as on DOS. A link or a file that is not a regular file is
// refused by OpenOwnRegularFile's rule. On failure returns nullptr with
// *error = errno.
std::unique_ptr<OutputFile> CreateDosFile(const char* dos_name, int* error);

}  // namespace serverlist
