#pragma once
// The table, copy and text steps' errors, handed to the unexpected-error
// alert: the built-in operations that failed stand in the call trace while
// the alert is up.

#include "installer/alert.h"
#include "installer/call_trace.h"
#include "installer/files/error_info.h"

namespace installer {

class AlertErrorSink final : public ErrorSink {
 public:
  AlertErrorSink(ErrorHandler& errors, CallTrace& trace) : errors_(errors), trace_(trace) {}
  Recovery Raise(const ErrorInfo& error) override;

 private:
  ErrorHandler& errors_;
  CallTrace& trace_;
};

}  // namespace installer
