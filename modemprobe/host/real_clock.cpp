#include "modemprobe/host/real_clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace modemprobe {

RealClock::RealClock() {
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  start_monotonic_ = Monotonic();
  tm local{};
  ::localtime_r(&wall.tv_sec, &local);
  start_seconds_of_day_ =
      (local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec + static_cast<double>(wall.tv_nsec) / 1e9;
}

std::chrono::nanoseconds RealClock::Monotonic() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TimeOfDay RealClock::Now() {
  const double elapsed = std::chrono::duration<double>(Monotonic() - start_monotonic_).count();
  const double of_day = std::fmod(start_seconds_of_day_ + elapsed, kSecondsPerDay);
  const double whole = std::floor(of_day);
  const int s = static_cast<int>(whole);
  return TimeOfDay{s / 3600, s / 60 % 60, s % 60, (of_day - whole) * 100.0};
}

void RealClock::SleepFor(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec left{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

}  // namespace modemprobe
