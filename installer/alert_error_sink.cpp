#include "installer/alert_error_sink.h"

#include <memory>
#include <vector>

namespace installer {

ErrorInfo ToErrorInfo(const StepError& error) {
  ErrorInfo info;
  info.genericCode = static_cast<std::uint16_t>(error.generic_code);
  info.dosError = static_cast<std::uint16_t>(error.dos_error);
  info.retryAllowed = error.retry_allowed;
  info.defaultAllowed = error.default_allowed;
  info.serviceCode = static_cast<std::uint16_t>(error.service_code);
  info.serviceName = error.service_name;
  info.description = StandardDescription(info.genericCode);
  if (info.description.empty() && error.generic_code == generic_code::kReadError) info.description = "Read error";
  info.operation = error.operation;
  info.fileName = error.file_name;
  return info;
}

Recovery AlertErrorSink::Raise(const StepError& error) {
  // Outermost first, so the innermost ends up on top of the trace. A search
  // condition's level carries the line of the statement that searches.
  std::vector<std::unique_ptr<TraceLevel>> levels;
  for (auto it = error.built_ins.rbegin(); it != error.built_ins.rend(); ++it) {
    int line = 0;
    if (it->starts_with("(b)")) {
      auto active = trace_.ActiveLevels();
      for (const auto& level : active) {
        if (!level.name.starts_with("(b)") && level.line != 0) {
          line = level.line;
          break;
        }
      }
    }
    levels.push_back(std::make_unique<TraceLevel>(trace_, *it, line));
  }
  ErrorAnswer answer = errors_.raiseError(ToErrorInfo(error));
  // Levels leave in the reverse order of entering.
  while (!levels.empty()) levels.pop_back();
  return answer == ErrorAnswer::kRetry ? Recovery::kRetry : Recovery::kDefault;
}

}  // namespace installer
