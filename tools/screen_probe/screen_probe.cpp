// screen-probe question HEADING PROMPT ROW COL
//   The title block with HEADING, then the Y/N question PROMPT at (ROW, COL)
//   that takes only Y or N; prints "answer: X" when the terminal is back.
// screen-probe alert FILE DOSERROR
//   The title block, then the unexpected-error alert of a file copy whose
//   source FILE cannot be opened, inside the levels BLSETUP and COPYFILE:
//   Retry raises it again, Default prints "default", Quit ends as BLSETUP does.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "hostio/speaker.h"
#include "installer/alert.h"
#include "installer/bell_speaker.h"
#include "installer/call_trace.h"
#include "installer/terminal_ncurses.h"
#include "installer/ui.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: screen-probe question HEADING PROMPT ROW COL\n"
               "       screen-probe alert FILE DOSERROR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace installer;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!((mode == "question" && argc == 6) || (mode == "alert" && argc == 4))) return Usage();

  hostio::Status status;
  std::unique_ptr<NcursesTerminal> terminal = NcursesTerminal::Open(&status);
  if (!terminal) {
    std::fprintf(stderr, "screen-probe: %s\n", status.message.c_str());
    return 2;
  }
  BellSpeaker speaker(*terminal);
  Ui ui(*terminal, speaker);
  CallTrace trace;
  ErrorHandler errors(ui, trace);
  TraceLevel main_level(trace, "BLSETUP");

  if (mode == "question") {
    std::string answer = "Y";
    ui.TitleBlock(argv[2]);
    ui.SetDefaultColour();
    main_level.Line();
    ui.AskYesNo(std::atoi(argv[4]), std::atoi(argv[5]), argv[3], &answer);
    ui.RestoreTerminal();
    std::printf("\r\nanswer: %s\r\n", answer.c_str());
    return 0;
  }

  ui.TitleBlock("   Part 1 - File Copy");
  ui.SetDefaultColour();
  ErrorInfo info;
  info.genericCode = kOpenError;
  info.dosError = static_cast<std::uint16_t>(std::atoi(argv[3]));
  info.retryAllowed = true;
  info.defaultAllowed = true;
  info.serviceName = "BASE";
  info.serviceCode = 2012;
  info.fileName = argv[2];
  main_level.SetLine(42);
  TraceLevel copy(trace, "COPYFILE", 0);
  int retries = 0;
  while (errors.raiseError(info) == ErrorAnswer::kRetry) ++retries;
  ui.RestoreTerminal();
  std::printf("\r\ndefault after %d retries\r\n", retries);
  return 0;
}
