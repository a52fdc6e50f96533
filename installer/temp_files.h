#pragma once
// Files BLSETUP writes beside their targets and renames into place once they
// are whole, named ".BLSETUP-XXXXXX". While one is in use its path is in a
// small fixed registry that a signal handler can empty with async-signal-safe
// calls, and the file is held with flock, so that a later run can tell a
// leftover of a killed run (nobody holds it) from one being written now.
// Used by the start-up file's replacement and by the file copy.

#include <memory>
#include <string>
#include <string_view>

namespace installer {

class TempFile {
 public:
  // A new empty file in dir, open for reading and writing and registered;
  // null with *errno_value set when it cannot be made.
  static std::unique_ptr<TempFile> Create(const std::string& dir, int* errno_value);
  // Removes the file unless it was put in place.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Renames the file over target (same directory) and makes the rename
  // durable; 0, or the errno value of the call that failed. After a failed
  // rename the file is still ours and goes with the object; after a failed
  // directory sync the target is the new file, but it may not survive a crash.
  int PutInPlace(const std::string& target);

 private:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
  bool placed_ = false;
};

// Whether a directory entry is named as BLSETUP names its temporary files.
bool IsTempFileName(std::string_view name);

// Unlinks every registered temporary file. Async-signal-safe: for the
// handlers of the signals that end BLSETUP, and for ends through exit().
void RemoveLiveTempFiles();

// Removes the temporary files in dir that no live process holds: leftovers
// of a run that was killed. Best effort; what cannot be removed stays.
void RemoveStaleTempFiles(const std::string& dir);

}  // namespace installer
