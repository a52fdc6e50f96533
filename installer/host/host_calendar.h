#pragma once
// The Calendar of a real run: the local clock's date.

#include "installer/files/calendar.h"

namespace installer {

class HostCalendar final : public Calendar {
 public:
  DosDate Today() override;
};

}  // namespace installer
