#pragma once
// A Calendar whose today never changes, so that a table's update date is
// known to the test.

#include "installer/files/calendar.h"

namespace installer {

class FixedCalendar final : public Calendar {
 public:
  explicit FixedCalendar(DosDate date) : date_(date) {}
  DosDate Today() override { return date_; }

 private:
  DosDate date_;
};

}  // namespace installer
