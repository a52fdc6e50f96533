#pragma once
// The result of a host operation that can fail for reasons outside the
// program: a code the caller may test and the OS's text for the message.

#include <string>
#include <utility>

namespace hostio {

struct Status {
  int code = 0;         // 0: success; otherwise an errno value or a caller's own code
  std::string message;  // what went wrong, for a human; empty on success

  bool ok() const { return code == 0; }

  static Status Ok() { return {}; }
  static Status Error(int error_code, std::string text) { return {error_code, std::move(text)}; }
  // An error from the OS: errno's value and strerror's text after `what`.
  static Status FromErrno(const std::string& what, int errno_value);
};

}  // namespace hostio
