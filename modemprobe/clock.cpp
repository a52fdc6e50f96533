/*
 * Converts between a TimeOfDay and a count since midnight using only whole numbers, hundredths
 * first and then the nanoseconds left inside the hundredth.
 */
#include "modemprobe/clock.h"

namespace modemprobe {
namespace {

constexpr std::chrono::nanoseconds kHundredth = std::chrono::milliseconds(10);

}  // namespace

std::int32_t HundredthsSinceMidnight(const TimeOfDay& time) {
  return ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
}

std::chrono::nanoseconds SinceMidnight(const TimeOfDay& time) {
  return HundredthsSinceMidnight(time) * kHundredth + std::chrono::nanoseconds(time.nanoseconds);
}

TimeOfDay TimeOfDayAt(std::chrono::nanoseconds since_midnight) {
  since_midnight %= kDay;
  // The remainder of a negative count stays negative, so it is moved up a day: minus one second
  // gives 23:59:59.00.
  if (since_midnight < std::chrono::nanoseconds::zero()) since_midnight += kDay;
  const auto hundredths = static_cast<std::int32_t>(since_midnight / kHundredth);
  const auto seconds = hundredths / 100;
  return TimeOfDay{seconds / 3600, seconds / 60 % 60, seconds % 60, hundredths % 100,
                   static_cast<std::int32_t>((since_midnight % kHundredth).count())};
}

}  // namespace modemprobe
