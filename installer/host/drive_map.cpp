#include "installer/host/drive_map.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "hostio/dos_name.h"
#include "installer/files/dos_file_service.h"
#include "installer/host/host_file_service.h"

namespace installer {
namespace {

// 0 when host_path is a directory; 3 when it is missing or something else;
// otherwise the error that kept stat from telling.
int DirectoryError(const std::string& host_path) {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? dos_error::kPathNotFound : DosErrorFromErrno(errno);
  }
  return S_ISDIR(st.st_mode) ? dos_error::kNone : dos_error::kPathNotFound;
}

bool IsDirectory(const std::string& host_path) { return DirectoryError(host_path) == dos_error::kNone; }

// The entry of dir that stands for name (hostio::FindDosName's rule), or the
// DOS error: 2 when dir has no such entry, otherwise the error of the
// directory read.
hostio::Result<std::string> FindEntry(const std::string& dir, const std::string& name) {
  const hostio::Result<std::optional<std::string>> entry = hostio::FindDosName(dir, name);
  if (!entry.ok()) {
    const int code = entry.status().code;
    return DosFailure((code == ENOENT || code == ENOTDIR) ? dos_error::kPathNotFound : DosErrorFromErrno(code));
  }
  if (!*entry) return DosFailure(dos_error::kFileNotFound);
  return **entry;
}

std::vector<std::string> SplitDosPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool MakeDirectories(const std::string& path) {
  std::string prefix;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    prefix = path.substr(0, pos);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

}  // namespace

DriveMap::DriveMap(std::string current_dir, std::string drive_c_root)
    : current_dir_(std::move(current_dir)), drive_c_root_(std::move(drive_c_root)) {}

ResolvedPath DriveMap::Resolve(const std::string& dos_path) const {
  std::string_view rest = dos_path;
  std::string dir = current_dir_;
  if (rest.size() >= 2 && rest[1] == ':') {
    // Only drive C: exists on this machine; any other letter is an absent drive.
    if (rest[0] != 'C' && rest[0] != 'c') return {dos_path, dos_error::kPathNotFound};
    dir = drive_c_root_;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    dir = drive_c_root_;
  }
  if (int e = DirectoryError(dir); e != 0) return {dir, e};

  std::vector<std::string> parts = SplitDosPath(rest);
  if (parts.empty()) return {dir, dos_error::kNone};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    hostio::Result<std::string> entry = FindEntry(dir, parts[i]);
    if (!entry.ok()) {
      int e = entry.status().code;
      if (e == dos_error::kFileNotFound && !last) e = dos_error::kPathNotFound;
      return {dir + "/" + parts[i], e};
    }
    dir += "/" + *entry;
    if (last) break;
    if (int e = DirectoryError(dir); e != 0) return {dir, e};
  }
  return {dir, dos_error::kNone};
}

std::string LocateDriveC(const std::function<const char*(const char*)>& getenv_fn) {
  if (const char* set = getenv_fn("DOS_DRIVE_C"); set != nullptr && *set != '\0') return set;
  std::string data_home;
  if (const char* xdg = getenv_fn("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data_home = xdg;
  } else {
    std::string home;
    if (const char* h = getenv_fn("HOME"); h != nullptr && *h != '\0') {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      home = pw->pw_dir;
    }
    data_home = home + "/.local/share";
  }
  std::string root = data_home + "/blaron/drive_c";
  // When it cannot be made, the drive is simply absent: the copies say so.
  MakeDirectories(root);
  return root;
}

}  // namespace installer
