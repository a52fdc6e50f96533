#pragma once
// SRVLIST's Clock on the host: the calendar clock, as DOS kept it.

#include <cstdint>

#include "serverlist/srvlist.h"

namespace serverlist {

class CalendarClock final : public Clock {
 public:
  std::int32_t NowSeconds() override;
};

}  // namespace serverlist
