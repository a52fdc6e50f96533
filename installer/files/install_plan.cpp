#include "installer/files/install_plan.h"

#include "installer/files/dos_text.h"

namespace installer {

CopyVariant ChooseCopyVariant(int blexist, std::string_view savold) {
  if (blexist == 0) return CopyVariant::kFresh;
  return savold == "Y" ? CopyVariant::kKeepData : CopyVariant::kReplacing;
}

std::vector<PlannedCopy> CopyPlan(CopyVariant variant) {
  CopyRule data = variant == CopyVariant::kKeepData ? CopyRule::kIfMissing : CopyRule::kAlways;
  return {
      {"BLARONS.EXE", CopyRule::kAlways},
      {"SRVLIST.EXE", CopyRule::kAlways},
      {"BLARON.DAT", data},
      {"BLARON.CFG", data},
      {"DOWNLOG.DAT", data},
      {"NODEPOLL.EXE", CopyRule::kIfPresent},
      {"QUORIX.EXE", CopyRule::kIfPresent},
  };
}

std::vector<ConfigWrite> ConfigWrites(const InstallerVariables& answers) {
  if (answers.PAGFUNIN != "Y") return {{"PDISABLE", "Y", 7, 7}};
  std::vector<ConfigWrite> writes = {{"PDISABLE", "N", 1, 1}, {"COMMPORT", answers.PORTIN, 2, 2}};
  // DPREFIX and POCHECK share error number 3 on purpose, as the no-paging
  // PDISABLE has 7 and not 6: these are the numbers the fatal-error screen
  // has always shown and users report as they saw them. Not a slip to mend.
  if (answers.PREIN != "  ") writes.push_back({"DPREFIX", std::string(TrimBlanks(answers.PREIN)), 3, 3});
  if (answers.PODETECTIN != "N") writes.push_back({"POCHECK", std::string(TrimBlanks(answers.PODETECTIN)), 3, 4});
  const std::string_view name = answers.ECNAMEIN;
  const std::string_view pager = answers.ECPAGEIN;
  if (!AllBlanks(name.substr(0, 3))) writes.push_back({"ECNAME", std::string(TrimBlanks(name)), 4, 5});
  if (!AllBlanks(pager.substr(0, 6))) writes.push_back({"ECPAGER", std::string(TrimBlanks(pager)), 5, 6});
  return writes;
}

}  // namespace installer
