#pragma once
// A clock for unit tests: it stands still until something sleeps on it, and
// a sleep moves it on at once. Safe to share with the serial threads.

#include <chrono>
#include <mutex>
#include <ratio>

#include "modemprobe/clock.h"

namespace modemprobe {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(TimeOfDay start = {}) : start_(SinceMidnight(start)) {}

  std::chrono::nanoseconds Monotonic() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  TimeOfDay Now() override { return TimeOfDayAt(start_ + Monotonic()); }
  void SleepFor(std::chrono::nanoseconds duration) override {
    std::lock_guard lock(mutex_);
    if (duration.count() > 0) now_ += duration;
  }
  double ElapsedSeconds() { return std::chrono::duration<double>(Monotonic()).count(); }

 private:
  std::mutex mutex_;
  std::chrono::nanoseconds start_;
  std::chrono::nanoseconds now_{0};
};

}  // namespace modemprobe
