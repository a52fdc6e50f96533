#pragma once
// Today's date, for the last-update date a table carries in its header.
// HostCalendar (installer/host/host_calendar.h) reads the local clock; tests
// give a fixed date (installer/testing/fixed_calendar.h).

namespace installer {

struct DosDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual DosDate Today() = 0;
};

}  // namespace installer
