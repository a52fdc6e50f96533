#pragma once
// Where QUORIX reads the time and waits: a monotonic count for the serial line
// waits, the local time of day for the probe's three-second wait, and a way
// to sleep. RealClock implements it on the host; unit tests use FakeClock
// (testing/fake_clock.h), whose sleeps only move its hands. Every count is a whole number: a time
// held in floating point rounds differently from one build to the next
// (x87's wider registers), and a wait compared in it can fall short forever.

#include <chrono>
#include <cstdint>

namespace modemprobe {

// The time of day as DOS reports it, in whole hundredths. The host's clock is
// finer than DOS's, so the part of the current hundredth already gone is kept
// too, in nanoseconds: a wait measured from it lasts its full length.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
  std::int32_t nanoseconds = 0;  // into the hundredth: 0 to 9'999'999
};

inline constexpr std::chrono::nanoseconds kDay = std::chrono::hours(24);

// ((hours × 60 + minutes) × 60 + seconds) × 100 + hundredths.
std::int32_t HundredthsSinceMidnight(const TimeOfDay& time);
// The same to the nanosecond, the part of the hundredth included.
std::chrono::nanoseconds SinceMidnight(const TimeOfDay& time);
// The time of day `since_midnight` after a midnight; whole days drop away.
TimeOfDay TimeOfDayAt(std::chrono::nanoseconds since_midnight);

class Clock {
 public:
  virtual ~Clock() = default;
  // Never goes back and keeps counting across midnight.
  virtual std::chrono::nanoseconds Monotonic() = 0;
  virtual TimeOfDay Now() = 0;
  // Blocks the calling thread; never spins.
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

}  // namespace modemprobe
