#pragma once
// How a file, table or text step hands an error it does not handle itself to
// the unexpected-error alert, and what comes back. The step fills an
// ErrorInfo and raises it through an ErrorSink (the alert, or a recording
// fake in unit tests):
//
//   ErrorInfo e;
//   e.genericCode = GenericCode::kOpenError;  // its standard description
//   e.dosError = dos_error::kFileNotFound;
//   e.retryAllowed = e.defaultAllowed = true;
//   e.serviceName = "BASE";
//   e.serviceCode = 2012;
//   e.fileName = "BLARONS.EXE";
//   switch (sink.Raise(e)) {
//     case Recovery::kRetry: ...repeat the step...
//     case Recovery::kDefault: ...give the step up...
//   }

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// Kinds of error; each selects its standard description.
enum class GenericCode : std::uint16_t {
  kStringOverflow = 3,
  kVariableDoesNotExist = 14,
  kCreateError = 20,
  kOpenError = 21,
  kReadError = 23,
  kWriteError = 24,
  kCorruptionDetected = 32,
  kWorkareaNotInUse = 35,
};

inline constexpr struct {
  GenericCode code;
  std::string_view description;
} kStandardDescriptions[] = {
    {GenericCode::kStringOverflow, "String overflow"},
    {GenericCode::kVariableDoesNotExist, "Variable does not exist"},
    {GenericCode::kCreateError, "Create error"},
    {GenericCode::kOpenError, "Open error"},
    {GenericCode::kReadError, "Read error"},
    {GenericCode::kWriteError, "Write error"},
    {GenericCode::kCorruptionDetected, "Corruption detected"},
    {GenericCode::kWorkareaNotInUse, "Workarea not in use"},
};

// "Open error" for GenericCode::kOpenError.
constexpr std::string_view StandardDescription(GenericCode code) {
  for (const auto& entry : kStandardDescriptions) {
    if (entry.code == code) return entry.description;
  }
  return {};
}

// The service name of the table code's own errors.
inline constexpr const char* kTableServiceName = "DBF";

// What failed in a step, as the alert names it: its kind and its number
// within the step's service.
struct ServiceFailure {
  GenericCode generic;
  int service_code;
};

struct ErrorInfo {
  GenericCode genericCode{};
  int dosError = 0;  // the failing DOS call's error (dos_file_service.h); 0: none
  bool retryAllowed = false;
  bool defaultAllowed = false;
  int serviceCode = 0;      // the number of the error within its service
  std::string serviceName;  // "BASE", "DBCMD" or kTableServiceName
  std::string operation;    // operation or variable concerned, or empty
  std::string fileName;     // DOS path the step worked on, or empty
  // The built-in operations active at the error, innermost first, for the
  // call trace (each is shown with line 0).
  std::vector<std::string> built_ins;

  std::string_view description() const { return StandardDescription(genericCode); }
};

enum class Recovery { kRetry, kDefault };

// Implemented by the alert (and by recording fakes in unit tests). Raise
// returns only an answer the error allows, or does not return at all.
class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  virtual Recovery Raise(const ErrorInfo& error) = 0;
};

}  // namespace installer
