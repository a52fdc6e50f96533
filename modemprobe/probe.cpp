/*
 * Runs the modem probe against injected serial, player, clock and console services. After a
 * banner, it probes each of four ports: open, send the reset command, wait three seconds of time
 * of day, read what is waiting, and search it for the answer. LineFitScreen tracks the column so
 * text wraps at 80, and a per-port error flag turns each failed call into a skipped step instead
 * of an abort.
 */
#include "modemprobe/probe.h"

#include <array>

namespace modemprobe {
namespace {

constexpr std::string_view kBlank = " ";
constexpr std::string_view kTitle = "                        Quorix  -  The Modem Sniffer";
constexpr std::string_view kProgress = "Sniffing out modems (this may take a minute).....";
constexpr std::string_view kResetCommand = "ATZ";
constexpr std::string_view kAnswer = "OK";
constexpr std::chrono::seconds kWaitSeconds{3};
constexpr std::chrono::nanoseconds kFinalSleep = std::chrono::milliseconds(10);
constexpr size_t kIndent = 51;
constexpr std::string_view kNoModems = "No modems found.";
constexpr std::string_view kNoModemTone = "O1;D4";
constexpr std::array<std::string_view, 5> kFoundTune = {"O4;C32", "O4;D32", "O4;E32", "O4;F32", "O4;G32"};

struct PortConstants {
  std::string_view settings;
  std::string_view found;
  bool ends_line;
};
// Only the last port ends its line after a find; the others' lines are ended by the next
// WriteLine(kBlank).
constexpr std::array<PortConstants, 4> kPorts = {{
    {"COM1:1200,N,8,1", "Found one on COM 1", false},
    {"COM2:1200,N,8,1", "Found one on COM 2", false},
    {"COM3:1200,N,8,1", "Found one on COM 3", false},
    {"COM4:1200,N,8,1", "Found one on COM 4", true},
}};

}  // namespace

void LineFitScreen::Write(std::string_view piece) {
  // A piece longer than 80 columns written at column 0 is not split and leaves column_ past 80.
  // Example: after the 49-column progress line, 51 blanks do not fit in the 31 left, so the line
  // ends first.
  if (static_cast<int>(piece.size()) > kColumns - column_ && column_ > 0) EndLine();
  console_.Write(piece);
  column_ += static_cast<int>(piece.size());
}

void LineFitScreen::WriteLine(std::string_view piece) {
  Write(piece);
  EndLine();
}

void LineFitScreen::EndLine() {
  console_.Write("\n");
  column_ = 0;
}

void WaitSecondsOfDay(Clock& clock, std::chrono::nanoseconds length) {
  const std::chrono::nanoseconds start = SinceMidnight(clock.Now());
  const std::chrono::nanoseconds deadline = start + length;
  for (;;) {
    std::chrono::nanoseconds now = SinceMidnight(clock.Now());
    // Assumes the wait is shorter than a day, so a reading below start is taken as falling on the
    // next day.
    if (now < start) now += kDay;  // the clock has passed midnight
    if (now >= deadline) return;
    // A long sleep wakes later than a short one on a busy host: sleep to just
    // short of the deadline, then the rest (at least a nanosecond).
    std::chrono::nanoseconds left = deadline - now;
    // Example: with 3 s left it sleeps 2.99 s, then the loop reads the clock again and sleeps the
    // remaining 10 ms or so.
    if (left > 2 * kFinalSleep) left -= kFinalSleep;
    clock.SleepFor(left);
  }
}

// The error trap is the error flag: each step's Status is folded into it,
// and a failed step leaves only its own rest undone.
int RunProbe(SerialService& serial, Player& player, Clock& clock, Console& console) {
  LineFitScreen screen(console);
  screen.WriteLine(kBlank);
  screen.WriteLine(kBlank);
  screen.WriteLine(kTitle);
  screen.WriteLine(kVersionLine);
  screen.WriteLine(kBlank);

  bool error = false;
  bool found = false;
  auto trap = [&error](const hostio::Status& status) {
    if (!status.ok()) error = true;
    return status.ok();
  };

  console.ShowCursor();
  screen.Write(kProgress);

  for (const PortConstants& port : kPorts) {
    error = false;
    trap(serial.Open(port.settings));
    // Only a failed Open skips the port; a failed Send still waits, reads and tests the reply.
    if (!error) {
      trap(serial.Send(kResetCommand));
      WaitSecondsOfDay(clock, kWaitSeconds);
      std::string reply;
      // A failed read clears the reply, so that port is not reported even if bytes were waiting.
      if (!trap(serial.Read(serial.WaitingCount(), &reply))) reply.clear();
      if (reply.find(kAnswer) != std::string::npos) {
        found = true;
        screen.WriteLine(kBlank);
        screen.Write(std::string(kIndent, ' '));
        screen.Write(port.found);
        if (port.ends_line) screen.EndLine();
        for (std::string_view note : kFoundTune) trap(player.Play(note));
      }
    }
    // Close is called even when Open failed.
    trap(serial.Close());
  }

  if (!found) {
    screen.Write(std::string(kIndent, ' '));
    screen.WriteLine(kNoModems);
    trap(player.Play(kNoModemTone));
    trap(player.Play(kNoModemTone));
  }
  screen.WriteLine(kBlank);
  screen.WriteLine(kBlank);
  return 0;
}

}  // namespace modemprobe
