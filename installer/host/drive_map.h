#pragma once
// Where DOS names live on the host: bare names in the current directory, and
// "C:\..." under the directory that stands for drive C:. Names are matched
// without regard to letter case, as DOS does; a name that does not exist yet
// keeps the spelling it was given, so new files get the installer's capitals.

#include <functional>
#include <string>

namespace installer {

struct ResolvedPath {
  std::string host_path;  // where the file is, or would be created
  // 0: it exists. 2: everything but the last name exists (host_path is where
  // it would go). 3: a directory on the way, or the drive itself, is missing.
  // Anything else: a directory on the way could not be read or examined, so
  // whether the name exists is not known (the error of that call).
  int dos_error = 0;
};

class DriveMap {
 public:
  DriveMap(std::string current_dir, std::string drive_c_root);

  ResolvedPath Resolve(const std::string& dos_path) const;

  const std::string& drive_c_root() const { return drive_c_root_; }

 private:
  std::string current_dir_;
  std::string drive_c_root_;
};

// The directory that is drive C:: DOS_DRIVE_C when set (used as it is: a
// directory that does not exist is an absent drive), otherwise
// ${XDG_DATA_HOME:-$HOME/.local/share}/blaron/drive_c, created when missing.
// getenv_fn stands for std::getenv so tests can give their own environment.
std::string LocateDriveC(const std::function<const char*(const char*)>& getenv_fn);

}  // namespace installer
