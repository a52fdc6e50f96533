#pragma once
// An ErrorSink for unit tests: keeps every error it is given and answers from
// a script (Default when the script has run out), running an optional hook
// first so a test can change the world the retried step sees.

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "installer/files/error_info.h"

namespace installer {

class RecordingErrorSink final : public ErrorSink {
 public:
  Recovery Raise(const ErrorInfo& error) override {
    errors.push_back(error);
    if (on_raise) on_raise(error);
    if (answers.empty()) return Recovery::kDefault;
    Recovery answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<ErrorInfo> errors;
  std::deque<Recovery> answers;
  std::function<void(const ErrorInfo&)> on_raise;
};

}  // namespace installer
