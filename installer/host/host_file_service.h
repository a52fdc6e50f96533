#pragma once
// DosFileService on the Linux file system. DOS names are found through a
// DriveMap; DOS sharing becomes host locks, both fcntl record locks and
// flock, so that a program holding either kind of lock holds the file as far
// as BLSETUP is concerned. A file whose write permission bits are all off is
// read-only, as the DOS attribute was, even for root.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "installer/files/dos_file_service.h"
#include "installer/host/drive_map.h"

namespace installer {

class HostFileService final : public DosFileService {
 public:
  explicit HostFileService(DriveMap map) : map_(std::move(map)) {}

  DosFind FileExists(const std::string& dos_path) override;
  bool DirectoryExists(const std::string& dos_path) override;
  int MakeDirectory(const std::string& dos_path) override;
  DosOpen Open(const std::string& dos_path, OpenMode mode, Sharing sharing) override;
  DosOpen Create(const std::string& dos_path) override;
  bool SameFile(const std::string& dos_path_a, const std::string& dos_path_b) override;
  // The copy is made under a temporary name of host_temp_files.h.
  DosPending CreateBeside(const std::string& dos_path, DosFile& source, CopyPermissions permissions) override;
  int ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) override;

 private:
  DriveMap map_;
};

// The DOS error number closest to an errno value.
int DosErrorFromErrno(int errno_value);

}  // namespace installer
