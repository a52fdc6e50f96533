#pragma once
// How a file, table or text step hands an error it does not handle itself to
// the unexpected-error alert, and what comes back. The alert is reached
// through ErrorSink; the steps only describe the failure.

#include <string>
#include <vector>

namespace installer {

// Kinds of error (the alert's generic codes).
namespace generic_code {
inline constexpr int kStringOverflow = 3;
inline constexpr int kVariableDoesNotExist = 14;
inline constexpr int kCreateError = 20;
inline constexpr int kOpenError = 21;
inline constexpr int kReadError = 23;
inline constexpr int kWriteError = 24;
inline constexpr int kCorruptionDetected = 32;
inline constexpr int kWorkareaNotInUse = 35;
}  // namespace generic_code

// The service name of the table code's own errors.
inline constexpr const char* kTableServiceName = "DBF";

struct StepError {
  int generic_code = 0;
  int dos_error = 0;
  bool retry_allowed = false;
  bool default_allowed = false;
  int service_code = 0;
  std::string service_name;
  std::string operation;  // operation or variable concerned, or empty
  std::string file_name;  // DOS path the step worked on, or empty
  // The built-in operations active at the error, innermost first, for the
  // call trace (each is shown with line 0).
  std::vector<std::string> built_ins;
};

enum class Recovery { kRetry, kDefault };

// Implemented by the alert (and by recording fakes in unit tests). Raise
// returns only an answer the error allows, or does not return at all.
class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual Recovery Raise(const StepError& error) = 0;
};

}  // namespace installer
