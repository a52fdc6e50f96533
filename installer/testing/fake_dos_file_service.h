#pragma once
// An in-memory DosFileService for unit tests: files keyed by their DOS path
// in capitals, with switches for the conditions the installer must survive
// (read-only files, files held by another program, a full disk, forced DOS
// errors) and a log of the calls made, in order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "installer/files/dos_file_service.h"

namespace installer {

class FakeDosFileService final : public DosFileService {
 public:
  struct Entry {
    std::vector<std::uint8_t> bytes;
    bool directory = false;
    bool read_only = false;
    bool held_by_other = false;  // another program holds a lock on it
  };

  void AddFile(const std::string& dos_path, std::string_view content);
  void AddDirectory(const std::string& dos_path);
  void Remove(const std::string& dos_path);
  Entry* Find(const std::string& dos_path);
  // The file's content; std::nullopt when there is no such file.
  std::optional<std::string> Content(const std::string& dos_path);

  bool drive_c_present = true;
  // Bytes that writes may still put on the disk; unset means unlimited.
  std::optional<std::size_t> disk_free;
  // Forced DOS errors for Open and Create of a path, until erased.
  std::map<std::string, int> open_errors;
  // Forced DOS errors for the lookup of a path (a directory that cannot be
  // read), until erased.
  std::map<std::string, int> lookup_errors;
  std::vector<std::string> calls;
  // Copies made beside their targets and not (yet) put in place.
  int pending_copies = 0;

  DosFind FileExists(const std::string& dos_path) override;
  bool DirectoryExists(const std::string& dos_path) override;
  int MakeDirectory(const std::string& dos_path) override;
  DosOpen Open(const std::string& dos_path, OpenMode mode, Sharing sharing) override;
  DosOpen Create(const std::string& dos_path) override;
  // Paths of one file compare equal ignoring case; not logged in calls.
  bool SameFile(const std::string& dos_path_a, const std::string& dos_path_b) override;
  // Logged as "create"; the copy takes the target's place on Commit.
  DosPending CreateBeside(const std::string& dos_path, DosFile& source, CopyPermissions permissions) override;
  int ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) override;

 private:
  friend class FakePendingFile;
  // 0 when the directory that would hold dos_path exists, otherwise 3.
  int ParentError(const std::string& key);
  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace installer
