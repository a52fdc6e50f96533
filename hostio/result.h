#pragma once
// A value, or the Status that says why there is none: what every host
// operation that makes something (an open port, a file, a terminal) returns.
//
//   hostio::Result<Port> port = OpenPort(name);
//   if (!port.ok()) return port.status();
//   Use(*port);
//
// A Result made from a Status must carry an error; success always has its
// value. Taking the value of a failed Result is a programming error.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

#include "hostio/status.h"

namespace hostio {

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Status>, "a Status is already a result");

 public:
  Result(T value) : value_(std::move(value)) {}       // NOLINT(google-explicit-constructor): returned as is
  Result(Status error) : status_(std::move(error)) {  // NOLINT(google-explicit-constructor)
    assert(!status_.ok() && "a failed Result needs an error");
  }

  bool ok() const { return value_.has_value(); }
  // Success's Status is Ok.
  const Status& status() const { return status_; }

  T& value() & { return Checked(); }
  const T& value() const& { return Checked(); }
  T&& value() && { return std::move(Checked()); }

  T& operator*() & { return Checked(); }
  const T& operator*() const& { return Checked(); }
  T&& operator*() && { return std::move(Checked()); }
  T* operator->() { return &Checked(); }
  const T* operator->() const { return &Checked(); }

 private:
  T& Checked() {
    assert(ok() && "the value of a failed Result");
    return *value_;
  }
  const T& Checked() const {
    assert(ok() && "the value of a failed Result");
    return *value_;
  }

  std::optional<T> value_;
  Status status_;
};

}  // namespace hostio
