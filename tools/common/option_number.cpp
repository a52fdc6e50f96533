/*
 * Turns an option's text into a whole number in the given base and range, or an EINVAL error
 * naming the option, the text and the allowed bounds.
 */
#include "tools/common/option_number.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostio/status.h"

namespace tools {

hostio::Result<long> ParseOptionNumber(std::string_view option, const char* text, NumberRange range, NumberBase base) {
  char* end = nullptr;
  // Cleared first because strtol sets errno only on overflow, so a stale value would refuse good
  // input.
  errno = 0;
  const long parsed = std::strtol(text, &end, static_cast<int>(base));
  // end != text refuses empty text, and *end == '\0' refuses trailing characters such as "12x".
  if (errno == 0 && end != text && *end == '\0' && parsed >= range.min && parsed <= range.max) return parsed;
  char bounds[64];
  if (base == NumberBase::kHex) {
    std::snprintf(bounds, sizeof bounds, "a hex number from %lX to %lX", range.min, range.max);
  } else {
    std::snprintf(bounds, sizeof bounds, "a number from %ld to %ld", range.min, range.max);
  }
  return hostio::Status::Error(EINVAL, std::string(option) + " '" + text + "' is not " + bounds);
}

}  // namespace tools
