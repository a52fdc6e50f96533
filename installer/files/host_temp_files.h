#pragma once
// BLSETUP's temporary files: a file that replaces another is written beside
// it, under a name ".BLSETUP-XXXXXX" in the same directory, and renamed into
// place when whole. Each one is registered here from its creation until it is
// renamed or removed, so that an end that skips the normal way out (the
// alert's Quit, a signal) can remove what is left: RemoveAllTempFiles runs at
// exit and is safe to call from a signal handler (the terminal's handler of
// the signals that end BLSETUP calls it). While in use, a file is held with
// flock, so that a later run can tell a killed run's leftover (nobody holds
// it) from a file another BLSETUP is writing now.

#include <string>
#include <string_view>

namespace installer {

inline constexpr const char* kTempFilePrefix = ".BLSETUP-";

struct TempFile {
  int fd = -1;  // -1 when the file could not be made (errno says why)
  std::string path;
};

// A new, empty file of mode 0600 in the directory dir, open for reading and
// writing and held with flock until it is closed.
TempFile CreateTempFileIn(const std::string& dir);
// The file was renamed into place: it is no longer BLSETUP's to remove.
void ForgetTempFile(const std::string& path);
// Removes the file and forgets it.
void RemoveTempFile(const std::string& path);
// Removes every file still registered.
void RemoveAllTempFiles();
// Whether a directory entry is named as BLSETUP names its temporary files.
bool IsTempFileName(std::string_view name);
// Removes the temporary files in dir that no live process holds. Best
// effort: what cannot be removed stays for a later run.
void RemoveStaleTempFiles(const std::string& dir);

}  // namespace installer
