#include "serverlist/host/calendar_clock.h"

#include <chrono>

namespace serverlist {

// The same clock the IPX driver bounds its waits by (system_clock, which is
// CLOCK_REALTIME): time() reads a coarser copy that turns to the next second
// a few milliseconds late, which would cost the run a pass of waits.
std::int32_t CalendarClock::NowSeconds() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(now.count())));
}

}  // namespace serverlist
