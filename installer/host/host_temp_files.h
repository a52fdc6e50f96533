#pragma once
// BLSETUP's temporary files: a file that replaces another is written beside
// it, under a name ".BLSETUP-XXXXXX" in the same directory, and renamed into
// place when whole. Each one is registered here from its creation until it is
// renamed or removed, so that an end that skips the normal way out (the
// alert's Quit, a signal) can remove what is left: RemoveAllTempFiles runs at
// exit and is safe to call from a signal handler (the terminal's handler of
// the signals that end BLSETUP calls it). While in use, a file is held with
// flock, so that a later run can tell a killed run's leftover (nobody holds
// it) from a file another BLSETUP is writing now. Files are named relative
// to a held directory descriptor, never by a path another user could
// redirect on the way.

#include <string>
#include <string_view>

#include "hostio/result.h"

namespace installer {

inline constexpr const char* kTempFilePrefix = ".BLSETUP-";

struct TempFile {
  int fd = -1;
  std::string name;  // in the directory it was made in
  int slot = -1;     // where it is registered
};

// A new, empty file of mode 0600 in the directory open as dir_fd (an
// O_PATH descriptor will do), open for reading and writing and held with
// flock until it is closed. Made with O_EXCL under a random name, so that
// nothing planted under that name is ever opened. The error's code is the
// errno value of the call that failed.
hostio::Result<TempFile> CreateTempFileIn(int dir_fd);
// The file was renamed into place: it is no longer BLSETUP's to remove.
void ForgetTempFile(const TempFile& temp);
// Removes the file and forgets it.
void RemoveTempFile(const TempFile& temp);
// Removes every file still registered.
void RemoveAllTempFiles();
// Whether a directory entry is named exactly as BLSETUP names its temporary
// files: the prefix and six letters or digits.
bool IsTempFileName(std::string_view name);
// Removes the temporary files in the directory dir that are BLSETUP's
// leftovers: regular files of the effective user that no live process
// holds with either kind of lock (flock, or an fcntl record lock). Another
// user's file of that name, or anything else, stays. Best effort: what
// cannot be removed stays for a later run. dir is reached as
// hostio/host/trusted_open.h reaches paths.
void RemoveStaleTempFiles(const std::string& dir);

}  // namespace installer
