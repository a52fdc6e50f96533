#pragma once
// The numbers the peers' options take (ipxhub --port, sapresponder --hops):
// whole numbers in a range, refused with a message that names the option.

#include <string_view>

#include "hostio/result.h"

namespace tools {

// The values an option allows, both ends included.
struct NumberRange {
  long min;
  long max;
};

enum class NumberBase { kDecimal = 10, kHex = 16 };

// The number `text` given to `option`; an error (EINVAL) whose message names
// the option, the text and the range ("--hops 'x' is not a number from 0 to
// 65535") when it is no whole number in `range`.
hostio::Result<long> ParseOptionNumber(std::string_view option, const char* text, NumberRange range,
                                       NumberBase base = NumberBase::kDecimal);

}  // namespace tools
