#pragma once
// The decisions of the installation that need no screen: which distribution
// files must be there, which copies a run makes and in what order, and which
// configuration records the answers of the defaults dialogue change. Nothing
// here touches a file: package_copy.h and config_update.h carry the
// decisions out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "installer/variables.h"

namespace installer {

inline constexpr const char* kInstallDir = "C:\\BLARON";
inline constexpr const char* kConfigTable = "C:\\BLARON\\BLARON.CFG";

inline constexpr std::array<const char*, 5> kRequiredFiles = {"BLARONS.EXE", "BLARON.DAT", "BLARON.CFG", "DOWNLOG.DAT",
                                                              "SRVLIST.EXE"};

enum class CopyVariant { kKeepData, kReplacing, kFresh };
CopyVariant ChooseCopyVariant(int blexist, std::string_view savold);

enum class CopyRule {
  kAlways,     // made unconditionally, replacing the target
  kIfMissing,  // only when the target does not exist yet
  kIfPresent,  // only when the source is in the current directory
};
struct PlannedCopy {
  const char* file;
  CopyRule rule;
};
std::vector<PlannedCopy> CopyPlan(CopyVariant variant);

// One record the configuration update writes, with the error number that a
// missing record gives.
struct ConfigWrite {
  std::string key;
  std::string value;
  int error_number = 0;
  // Which of the seven writes of the update this is, in the order they
  // stand in it (PDISABLE "N" 1 ... ECPAGER 6, PDISABLE "Y" 7).
  int statement = 0;
};

// The records to write: the paging branch when PAGFUNIN is "Y", otherwise the
// one that only switches paging off. The answers are the dialogue's variables
// as typed, blanks included.
std::vector<ConfigWrite> ConfigWrites(const InstallerVariables& answers);

}  // namespace installer
