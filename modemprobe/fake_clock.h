#pragma once
// A clock for unit tests: it stands still until something sleeps on it, and
// a sleep moves it on at once. Safe to share with the serial threads.

#include <chrono>
#include <cmath>
#include <mutex>

#include "modemprobe/clock.h"

namespace modemprobe {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(TimeOfDay start = {}) : start_seconds_(SecondsSinceMidnight(start)) {}

  std::chrono::nanoseconds Monotonic() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  TimeOfDay Now() override {
    const double of_day = std::fmod(start_seconds_ + std::chrono::duration<double>(Monotonic()).count(), kSecondsPerDay);
    const double whole = std::floor(of_day);
    const int s = static_cast<int>(whole);
    return TimeOfDay{s / 3600, s / 60 % 60, s % 60, (of_day - whole) * 100.0};
  }
  void SleepFor(std::chrono::nanoseconds duration) override {
    std::lock_guard lock(mutex_);
    if (duration.count() > 0) now_ += duration;
  }
  double ElapsedSeconds() { return std::chrono::duration<double>(Monotonic()).count(); }

 private:
  std::mutex mutex_;
  double start_seconds_;
  std::chrono::nanoseconds now_{0};
};

}  // namespace modemprobe
