#pragma once
// The decisions of the installation that need no screen: which distribution
// files must be there, which copies a run makes and in what order, and which
// configuration records the answers of the defaults dialogue change.

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"
#include "installer/files/work_area.h"

namespace installer {

inline constexpr const char* kInstallDir = "C:\\BLARON";
inline constexpr const char* kConfigTable = "C:\\BLARON\\BLARON.CFG";

inline constexpr std::array<const char*, 5> kRequiredFiles = {"BLARONS.EXE", "BLARON.DAT", "BLARON.CFG",
                                                              "DOWNLOG.DAT", "SRVLIST.EXE"};

// The name the existence test carries in the call trace.
inline constexpr const char* kFileExistsBuiltIn = "FILE";

// Whether a file exists, for a step that must know. A lookup that fails
// (the directory could not be read) is the step's error, never an absent
// file: the alert's Retry looks again, Default gives the test up and answers
// when_given_up, the answer that step can live with.
bool FileExistsForStep(DosFileService& files, ErrorSink& sink, const std::string& dos_path, bool when_given_up);

// Tests every required file in the current directory (all of them, always);
// true when any is missing. A file the test gave up on counts as there: the
// copy of it reports its own error.
bool DistributionIncomplete(DosFileService& files, ErrorSink& sink);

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

// The copy stage after the questions: the install directory (fresh copy
// only, when missing; its outcome is not looked at), then the copies in plan
// order, each existence test made just before its copy. An existence test
// given up leaves the target alone: an existing file is not replaced by a
// copy the plan makes only when it is missing, and an optional file is not
// copied. at_copy(order) runs before the copy of plan entry `order` (0-based).
void CopyPackage(DosFileService& files, ErrorSink& sink, CopyVariant variant,
                 const std::function<void(std::size_t order)>& at_copy = {});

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

// The records to write: the paging branch when pagfunin is "Y", otherwise the
// one that only switches paging off. The answers are the dialogue's variables
// as typed, blanks included.
std::vector<ConfigWrite> ConfigWrites(std::string_view pagfunin, std::string_view portin,
                                      std::string_view prein, std::string_view podetectin,
                                      std::string_view ecnamein, std::string_view ecpagein);

// Writes each record it finds; returns ERRORFLAG, the error number of the last
// record it did not find, or 0. A missing record never stops the sequence.
// at_step(statement, value_write) runs before the search for a record and
// before the write of its value.
int ApplyConfigWrites(WorkArea& table, const std::vector<ConfigWrite>& writes,
                      const std::function<void(int statement, bool value_write)>& at_step = {});

std::string_view TrimBlanks(std::string_view text);

}  // namespace installer
