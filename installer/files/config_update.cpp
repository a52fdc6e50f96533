/*
 * Runs the writes in order, with Locate placing the table on the found record so that ReplaceValue
 * changes that record; each miss overwrites errorflag, so a later miss hides an earlier one.
 */
#include "installer/files/config_update.h"

namespace installer {

int ApplyConfigWrites(WorkArea& table, const std::vector<ConfigWrite>& writes,
                      const std::function<void(int statement, bool value_write)>& at_step) {
  int errorflag = 0;
  for (const ConfigWrite& w : writes) {
    if (at_step) at_step(w.statement, false);
    if (table.Locate(w.key)) {
      if (at_step) at_step(w.statement, true);
      table.ReplaceValue(w.value);
    } else {
      errorflag = w.error_number;
    }
  }
  return errorflag;
}

}  // namespace installer
