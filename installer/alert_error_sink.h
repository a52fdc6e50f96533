#pragma once
// The table, copy and text steps' errors, handed to the unexpected-error
// alert: a StepError becomes an ErrorInfo, and the built-in operation that
// failed stands in the call trace while the alert is up.

#include "installer/alert.h"
#include "installer/call_trace.h"
#include "installer/step_error.h"

namespace installer {

ErrorInfo ToErrorInfo(const StepError& error);

class AlertErrorSink final : public ErrorSink {
 public:
  AlertErrorSink(ErrorHandler& errors, CallTrace& trace) : errors_(errors), trace_(trace) {}
  Recovery Raise(const StepError& error) override;

 private:
  ErrorHandler& errors_;
  CallTrace& trace_;
};

}  // namespace installer
