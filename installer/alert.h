#pragma once
// The unexpected-error alert: the one handler for every error of a file copy,
// the configuration table or a text operation that a stage does not test
// itself.
//
// A step that fails fills an ErrorInfo and calls raiseError:
//
//   ErrorInfo info;
//   info.genericCode = kOpenError;        // description filled in from it
//   info.dosError = 2;
//   info.retryAllowed = info.defaultAllowed = true;
//   info.serviceName = "BASE";
//   info.serviceCode = 2012;
//   info.fileName = "BLARONS.EXE";
//   switch (errors.raiseError(info)) {
//     case ErrorAnswer::kRetry: ...repeat the step...
//     case ErrorAnswer::kDefault: ...give the step up...
//   }
//
// "Quit" does not return: the terminal is given back, the message and the
// call trace go to standard error and the program ends with exit code 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/call_trace.h"
#include "installer/ui.h"

namespace installer {

// Generic codes of the errors the installer's steps raise.
inline constexpr std::uint16_t kStringOverflow = 3;
inline constexpr std::uint16_t kVariableDoesNotExist = 14;
inline constexpr std::uint16_t kCreateError = 20;
inline constexpr std::uint16_t kOpenError = 21;
inline constexpr std::uint16_t kWriteError = 24;
inline constexpr std::uint16_t kCorruptionDetected = 32;
inline constexpr std::uint16_t kWorkareaNotInUse = 35;

// The DOS error for a file that another program holds (sharing violation).
inline constexpr std::uint16_t kDosSharingViolation = 32;

// The standard text of a generic code ("Open error"); empty for others.
std::string StandardDescription(std::uint16_t genericCode);

struct ErrorInfo {
  std::uint16_t genericCode = 0;
  std::uint16_t dosError = 0;  // 0: DOS reported none
  bool retryAllowed = false;
  bool defaultAllowed = false;
  std::uint16_t serviceCode = 0;
  std::string serviceName;  // "BASE", "DBCMD" or the table driver's name
  std::string description;  // left empty: StandardDescription(genericCode)
  std::string operation;    // the operation or variable concerned, or empty
  std::string fileName;     // the file as the step resolved it, or empty
};

enum class ErrorAnswer { kRetry, kDefault };

// "Error BASE/2012  Open error: BLARONS.EXE"
std::string ErrorMessage(const ErrorInfo& info);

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

  // The decision: a held file that may be skipped is skipped silently;
  // otherwise the alert until an option is chosen. Quit does not return.
  ErrorAnswer raiseError(const ErrorInfo& info);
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
