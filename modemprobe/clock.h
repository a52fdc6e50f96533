#pragma once
// Time as the modem probe sees it: a monotonic count for the serial line
// waits, the local time of day for the probe's three-second wait, and a way
// to sleep. RealClock implements it on the host; unit tests use FakeClock,
// whose sleeps only move its hands.

#include <chrono>

namespace modemprobe {

// The time of day as DOS reports it. The host's clock is finer than DOS's
// hundredths, so the fraction of the hundredth is kept.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  double hundredths = 0;
};

inline constexpr double kSecondsPerDay = 24 * 60 * 60;

// ((hours × 60 + minutes) × 60 + seconds) × 100 + hundredths, over 100.
double SecondsSinceMidnight(const TimeOfDay& time);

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
