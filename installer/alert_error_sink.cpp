#include "installer/alert_error_sink.h"

#include <memory>
#include <vector>

namespace installer {

Recovery AlertErrorSink::Raise(const ErrorInfo& error) {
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
  const Recovery answer = errors_.raiseError(error);
  // Levels leave in the reverse order of entering.
  while (!levels.empty()) levels.pop_back();
  return answer;
}

}  // namespace installer
