#pragma once
// The modem probe: the banner, COM1 to COM4 in turn with "ATZ" and a
// three-second wait, the report of every port that answered "OK" with its
// tune, and the summary when none did. Every failing step is absorbed by the
// error trap; the run's exit code is always 0.

#include <chrono>
#include <string>
#include <string_view>

#include "modemprobe/clock.h"
#include "modemprobe/console.h"
#include "modemprobe/serial_service.h"
#include "modemprobe/tune_player.h"

namespace modemprobe {

// Writes pieces of text by the line-fit rule: a piece longer than the room
// left on an 80-column line, with the cursor not at the start of the line,
// ends the line first.
class LineFitScreen {
 public:
  static constexpr int kColumns = 80;
  explicit LineFitScreen(Console& console) : console_(console) {}
  void Write(std::string_view piece);
  void WriteLine(std::string_view piece);
  void EndLine();

 private:
  Console& console_;
  int column_ = 0;
};

inline constexpr std::string_view kVersionLine = "                        Version 1.0 for Linux";

// Waits until the time of day has moved `length` past its reading on entry,
// sleeping between readings. A wait that spans midnight counts on across it.
void WaitSecondsOfDay(Clock& clock, std::chrono::nanoseconds length);

// The whole run. Returns the exit code, which is always 0.
int RunProbe(SerialService& serial, Player& player, Clock& clock, Console& console);

}  // namespace modemprobe
