#pragma once
// The unexpected-error alert: the one handler for every error of a file copy,
// the configuration table or a text operation that a stage does not test
// itself (files/error_info.h says how a step raises one).
//
// "Quit" does not return: the terminal is given back, the message and the
// call trace go to standard error and the program ends with exit code 1.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/call_trace.h"
#include "installer/files/error_info.h"
#include "installer/screen/ui.h"

namespace installer {

// "Error BASE/2012  Open error: BLARONS.EXE"
std::string ErrorMessage(const ErrorInfo& info);

enum class AlertOption { kQuit, kRetry, kDefault };
std::string_view OptionText(AlertOption option);  // "Quit"

// What raiseError does with an error: answer at once without a word, or show
// the alert with `text` (";" before the DOS error's line) until one of
// `options` is chosen.
struct AlertDecision {
  std::optional<Recovery> silent;
  std::string text;
  std::vector<AlertOption> options;  // "Quit" first, then those the step allows
};
AlertDecision DecideAlert(const ErrorInfo& info);

// Where the alert box stands and how its text is laid out; pure, for tests.
struct AlertLayout {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  std::vector<std::string> lines;  // box rows 1 .. , centred at line_cols
  std::vector<int> line_cols;      // box-relative
  std::vector<int> option_cols;    // box-relative, where each " option " starts
};
AlertLayout LayoutAlert(std::string_view text, const std::vector<std::string>& options);

class ErrorHandler {
 public:
  ErrorHandler(Ui& ui, const CallTrace& trace);

  // DecideAlert's answer, or the alert until an option is chosen. Quit does
  // not return.
  Recovery raiseError(const ErrorInfo& info);
  // Shows the box with `text` (";" breaks lines) and up to four options;
  // returns the chosen option's number (1-based), or 0 for Esc. The screen
  // under the box is put back.
  int errorAlert(std::string_view text, const std::vector<std::string>& options);

 private:
  [[noreturn]] void Quit(const ErrorInfo& info);

  Ui& ui_;
  const CallTrace& trace_;
};

}  // namespace installer
