#pragma once
// Today's date, for the last-update date a table carries in its header.
// HostCalendar reads the local clock; tests give a fixed date.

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

class HostCalendar final : public Calendar {
 public:
  DosDate Today() override;
};

class FixedCalendar final : public Calendar {
 public:
  explicit FixedCalendar(DosDate date) : date_(date) {}
  DosDate Today() override { return date_; }

 private:
  DosDate date_;
};

}  // namespace installer
