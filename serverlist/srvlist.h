#pragma once
// SRVLIST's main line: one SAP General Service Query for file servers, ten
// to eleven seconds of replies, one line per named entry in SAPOUT.TXT.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "hostio/result.h"
#include "serverlist/ipx.h"

namespace serverlist {

// Where SRVLIST reads the time: the calendar clock in whole seconds, which
// may be set back while it runs. Its waits are the IPX driver's relinquish.
// Implemented by CalendarClock and by a fake in unit tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int32_t NowSeconds() = 0;
};

// SRVLIST's plain text screen and its keyboard: the keyboard test and the
// one message it ever shows. Implemented by HostConsole (the user's
// terminal) and by fakes in unit tests.
class Console {
 public:
  virtual ~Console() = default;
  // True while a keystroke waits unread; the keystroke stays waiting.
  virtual bool KeyWaiting() = 0;
  // True once the user has asked the run to end other than by a key: Ctrl-C,
  // or a signal to end (SIGINT, SIGTERM, SIGHUP).
  virtual bool AbortRequested() = 0;
  // Shows `text` at (row, column), both counted from 1, with no line end.
  virtual void ShowAt(int row, int column, std::string_view text) = 0;
};

// SAPOUT.TXT, owned by the run from its creation to its end. It holds only
// whole lines: when a write fails, what reached the file of the line that did
// not fit is cut away. Implemented by DosTextFile (host/dos_text_file.h) and by a
// fake in unit tests. The calls return 0 or the OS's error number; after a
// failure every call fails the same way.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends one whole line, its line end included. Lines may be held back
  // and written later in one piece.
  virtual int WriteLine(std::string_view line) = 0;
  // Writes every line held back.
  virtual int Flush() = 0;
  // Writes every line held back and closes the file.
  virtual int Close() = 0;
};

struct SrvlistHost {
  IpxDriver& ipx;
  Clock& clock;
  Console& console;
  // Creates SAPOUT.TXT for reading and writing, emptying a file of that name;
  // a failure's code is the OS's error number.
  std::function<hostio::Result<std::unique_ptr<OutputFile>>()> create_output;
};

// The word that must be the first argument; it guards against accidental
// starts and is no secret.
inline constexpr char checkwrd[] = "SLST";

// Packet data of the query and of one reply, as on the wire.
struct QUERY_PACKET {
  std::uint8_t queryType[2];
  std::uint8_t serverType[2];
};
static_assert(sizeof(QUERY_PACKET) == 4);

struct SAP_RECORD {
  std::uint8_t serverType[2];
  std::uint8_t serverName[48];  // text up to the first zero byte
  std::uint8_t network[4];
  std::uint8_t node[6];
  std::uint8_t sock[2];
  std::uint8_t intNetworks[2];  // hop count
};
static_assert(sizeof(SAP_RECORD) == 64);

struct SAP_DATA {
  std::uint8_t responseType[2];
  SAP_RECORD rec[7];
};
static_assert(sizeof(SAP_DATA) == 450);

// True when the first argument is the check word, letter case and all.
bool CheckWordGiven(int argc, const char* const argv[]);

// Runs SRVLIST with its command line and returns its exit code.
int RunSrvlist(int argc, const char* const argv[], SrvlistHost& host);

// Room for the longest server line: a name of 48 bytes, the address, a hop
// count, the quotes, commas and line end.
using ServerLineBuffer = std::array<char, 112>;

// The server line of SAPOUT.TXT for `entry`, its line end included, written
// into `line` (exposed for tests).
std::string_view ServerLine(const SAP_RECORD& entry, ServerLineBuffer& line);

}  // namespace serverlist
