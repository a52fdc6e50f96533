#pragma once
// The host's clock. The time of day is read from the local wall clock once,
// when the clock is made, and carried on by the monotonic clock, so that it
// never jumps while the program runs (a time server's correction, a change
// to summer time); it still passes midnight like the wall clock.

#include <chrono>

#include "modemprobe/clock.h"

namespace modemprobe {

class RealClock final : public Clock {
 public:
  RealClock();
  std::chrono::nanoseconds Monotonic() override;
  TimeOfDay Now() override;
  void SleepFor(std::chrono::nanoseconds duration) override;

 private:
  std::chrono::nanoseconds start_monotonic_{0};
  std::chrono::nanoseconds start_of_day_{0};
};

}  // namespace modemprobe
