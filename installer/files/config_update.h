#pragma once
// The configuration update: the records ConfigWrites chose, written into the
// open table.

#include <functional>
#include <vector>

#include "installer/files/install_plan.h"
#include "installer/files/work_area.h"

namespace installer {

// Writes each record it finds; returns ERRORFLAG, the error number of the last
// record it did not find, or 0. A missing record never stops the sequence.
// at_step(statement, value_write) runs before the search for a record and
// before the write of its value.
int ApplyConfigWrites(WorkArea& table, const std::vector<ConfigWrite>& writes,
                      const std::function<void(int statement, bool value_write)>& at_step = {});

}  // namespace installer
