#pragma once
// The numbers the call trace shows for the statements of BLSETUP and of
// MODAEFILE: one numbering per procedure, in the order the statements run,
// in which every statement that can raise an error has a number of its own
// (each copy, the search for a record apart from the write of its value, the
// backup apart from joining the start-up text). Statements that cannot
// raise an error share the number of the statement they belong to.

#include <cstddef>

namespace installer::statement {

// BLSETUP.
inline constexpr int kStartUp = 1;  // closes every table
inline constexpr int kDistributionCheck = 2;
inline constexpr int kCopyQuestion = 3;
inline constexpr int kAbortScreen = 4;
inline constexpr int kCopyingFiles = 5;
inline constexpr int kExistingInstallation = 6;
inline constexpr int kSaveQuestion = 7;
inline constexpr int kMakeDirectory = 8;
// The copies, in the order of the copy table: BLARONS.EXE is 9, QUORIX.EXE 15.
inline constexpr int kFirstCopy = 9;
inline constexpr int kCopyCount = 7;
inline constexpr int kDefaultsDialogue = kFirstCopy + kCopyCount;  // 16
inline constexpr int kPortAndPrefix = 17;
inline constexpr int kPowerMonitoring = 18;
inline constexpr int kSiteContact = 19;
inline constexpr int kUpdatingConfiguration = 20;
inline constexpr int kUseTable = 21;
// The configuration writes, each a search (odd) and a value write (even):
// PDISABLE "N" 22 and 23, COMMPORT 24 and 25, DPREFIX, POCHECK, ECNAME,
// ECPAGER, PDISABLE "Y" 34 and 35.
inline constexpr int kFirstConfigSearch = 22;
inline constexpr int kConfigWriteCount = 7;
inline constexpr int kFatalErrorScreen = kFirstConfigSearch + 2 * kConfigWriteCount;  // 36
inline constexpr int kCloseTable = 37;
inline constexpr int kStartupFileExists = 38;
inline constexpr int kReadStartupFile = 39;
inline constexpr int kCallModaefile = 40;
inline constexpr int kCompletion = 41;
inline constexpr int kImportantNotice = 42;
inline constexpr int kClosingNote = 43;
inline constexpr int kNormalEnd = 44;

// The search for configuration write number `write` (1 to 7, see
// ConfigWrite::statement) and the write of its value.
constexpr int ConfigSearch(int write) { return kFirstConfigSearch + 2 * (write - 1); }
constexpr int ConfigValueWrite(int write) { return ConfigSearch(write) + 1; }
constexpr int Copy(std::size_t order) { return kFirstCopy + static_cast<int>(order); }

// MODAEFILE.
inline constexpr int kStartupScreen = 1;
inline constexpr int kModifyQuestion = 2;
inline constexpr int kBackupCopy = 3;
inline constexpr int kJoinText = 4;
inline constexpr int kWriteStartupFile = 5;
inline constexpr int kModifyResult = 6;

}  // namespace installer::statement
