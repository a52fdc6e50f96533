#include <dirent.h>

#include <cerrno>
#include <memory>

#include "hostio/dos_name.h"

namespace hostio {

Result<std::optional<std::string>> FindDosName(const std::string& dir, std::string_view dos_name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return Status::FromErrno("cannot open directory " + dir, errno);
  std::vector<std::string> matches;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (e == nullptr) {
      if (errno != 0) return Status::FromErrno("cannot read directory " + dir, errno);
      break;
    }
    std::string_view entry = e->d_name;
    // The directory's links to itself and its parent are not names in it.
    if (entry == "." || entry == "..") continue;
    if (!SameIgnoringCase(entry, dos_name)) continue;
    matches.emplace_back(entry);
    // Nothing further on can beat the exact spelling.
    if (entry == dos_name) break;
  }
  return PickDosName(matches, dos_name);
}

}  // namespace hostio
