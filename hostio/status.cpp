/*
 * Builds an OS error Status: the caller's text, a colon, then strerror's text.
 */
#include "hostio/status.h"

#include <cstring>

namespace hostio {

Status Status::FromErrno(const std::string& what, int errno_value) {
  return Error(errno_value, what + ": " + std::strerror(errno_value));
}

}  // namespace hostio
