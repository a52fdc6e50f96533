/*
 * Keeps a time of day that follows the monotonic clock: the constructor reads local time since
 * midnight once, together with that moment's monotonic reading, and Now adds the monotonic time
 * elapsed since then. SleepFor also sleeps on the monotonic clock.
 */
#include "modemprobe/host/real_clock.h"

#include <time.h>

#include <cerrno>

namespace modemprobe {

RealClock::RealClock() {
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  start_monotonic_ = Monotonic();
  tm local{};
  ::localtime_r(&wall.tv_sec, &local);
  start_of_day_ = std::chrono::seconds((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) +
                  std::chrono::nanoseconds(wall.tv_nsec);
}

std::chrono::nanoseconds RealClock::Monotonic() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TimeOfDay RealClock::Now() { return TimeOfDayAt(start_of_day_ + (Monotonic() - start_monotonic_)); }

void RealClock::SleepFor(std::chrono::nanoseconds duration) {
  if (duration.count() <= 0) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  timespec left{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
  // clock_nanosleep returns the error number itself and writes the time still left into `left`, so
  // an interrupted sleep resumes for the remainder only.
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

}  // namespace modemprobe
