#pragma once
// The DOS file services BLSETUP works with: names are DOS paths ("BLARONS.EXE"
// in the current directory, "C:\BLARON\BLARON.CFG" on drive C:), failures are
// DOS error numbers, because those numbers are what the unexpected-error alert
// shows. HostFileService maps it onto the Linux file system; the unit tests
// use FakeDosFileService.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "hostio/result.h"
#include "hostio/status.h"

namespace installer {

// DOS error numbers (INT 21h) that the installer's file steps can report.
namespace dos_error {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 39;
}  // namespace dos_error

// A transfer: how many bytes moved, and the DOS error when the call failed.
// As with DOS, a full disk is a short count with no error.
struct DosIo {
  std::size_t count = 0;
  int dos_error = dos_error::kNone;
};

// A move from one file to another (DosFile::CopyFrom).
struct DosCopyIo {
  std::size_t count = 0;
  bool source_ended = false;
  // Set when reading the source failed; dos_error then belongs to the read.
  bool read_failed = false;
  int dos_error = dos_error::kNone;
};

// Bytes at one offset of a file, as a move from one file to another takes
// them: the same offset in both files.
struct ByteRange {
  std::uint64_t offset = 0;
  std::size_t count = 0;
};

// One open file. Closing happens when the object goes away; locks taken by
// the open go with it.
class DosFile {
 public:
  virtual ~DosFile() = default;
  // Up to buffer.size() bytes from offset; a short count means end of file.
  virtual DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  virtual DosIo WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
  virtual std::uint64_t Size() = 0;
  // Puts everything written so far on the disk.
  virtual int Flush() = 0;
  // Moves up to range.count bytes of source from range.offset into this file
  // at the same offset. As with WriteAt, a full disk is a short count with no error;
  // source_ended says the source had no more bytes. This version goes
  // through a buffer; a backend may move the bytes without one.
  virtual DosCopyIo CopyFrom(DosFile& source, ByteRange range);
};

// A copy being written beside its target under a temporary name. Commit puts
// it in place of the target in one step; an object that goes without a
// successful Commit takes its temporary file with it.
class PendingFile : public DosFile {
 public:
  // 0 once the file stands under the target's name.
  virtual int Commit() = 0;
};

// A find-first: whether the file is there, or the DOS error that kept the
// lookup from telling (a directory that could not be read is not an absent
// file).
struct DosFind {
  bool found = false;
  int dos_error = dos_error::kNone;  // not 0: nothing is known about the file
};

enum class OpenMode { kRead, kReadWrite };

// DOS sharing modes as host locks: kShared refuses (error 32) a file another
// program holds exclusively and keeps others from holding it exclusively while
// it is open; kExclusive refuses a file anybody else holds at all.
enum class Sharing { kShared, kExclusive };

// Whose permissions a new copy takes.
enum class CopyPermissions {
  // As cp makes them: a new target gets the source's permission bits less
  // the umask; a target that exists keeps its mode and, where possible, its
  // owner.
  kLikeCp,
  // The source's mode and, where possible, its owner; where the owner
  // cannot be given, no more users can read the copy than the source.
  kLikeSource,
  // Either way the copy's owner may write it: a copy was never read-only.
};

// An open file, or the DOS error (the Status's code) that kept it closed.
using DosOpen = hostio::Result<std::unique_ptr<DosFile>>;
using DosPending = hostio::Result<std::unique_ptr<PendingFile>>;

// The failure of an open with DOS error number `dos_error` (not 0).
hostio::Status DosFailure(int dos_error);

class DosFileService {
 public:
  virtual ~DosFileService() = default;
  // Find-first for a plain file: a directory never counts.
  virtual DosFind FileExists(const std::string& dos_path) = 0;
  virtual bool DirectoryExists(const std::string& dos_path) = 0;
  virtual int MakeDirectory(const std::string& dos_path) = 0;
  // kExclusive requires kReadWrite.
  virtual DosOpen Open(const std::string& dos_path, OpenMode mode, Sharing sharing) = 0;
  // Creates the file, or cuts an existing one to nothing, open for writing and
  // held exclusively. A read-only file is refused with error 5.
  virtual DosOpen Create(const std::string& dos_path) = 0;
  // True when both names lead to one and the same file.
  virtual bool SameFile(const std::string& dos_path_a, const std::string& dos_path_b) = 0;
  // A new file for the copy of source that will replace dos_path, made
  // beside it; an existing dos_path is held exclusively until the copy is put
  // in place or given up. Refused like Create.
  virtual DosPending CreateBeside(const std::string& dos_path, DosFile& source, CopyPermissions permissions) = 0;
  // Replaces the whole file with content in one step: either the new content
  // is complete on the disk or the old file is untouched. 0 on success.
  virtual int ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) = 0;
};

}  // namespace installer
