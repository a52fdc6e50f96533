#pragma once
// Opening a path as root in folders another user may write to. A symbolic
// link planted there must not steer a privileged write to a file of the
// planter's choosing, and the kernel's protected_symlinks does not cover
// group-writable or non-sticky folders (nor a user's own folder given to
// root). So the path is walked name by name from a held directory
// descriptor, each name opened with O_NOFOLLOW, and a symbolic link met on
// the way is followed only when
//   - its owner is the effective user, or
//   - the file it leads to belongs to the link's owner (who could change
//     that file anyway);
// otherwise the path cannot be opened (EACCES). A link of another user
// that leads nowhere is refused too: following it would create a file where
// that user chose. Nothing between the check and the open can be swapped:
// every step works on descriptors, not names.
//
// For a write that replaces a file (a new file beside it renamed over it)
// use FindTrustedEntry and the *at calls on its directory; to open or create
// a file, OpenTrusted. Defined by the host backend (library hostio_host).

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "hostio/result.h"

namespace hostio {

// Owns a file descriptor; -1 when empty.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset();

 private:
  int fd_ = -1;
};

// Where a path leads: the directory that holds its last entry, and that
// entry's name there. When the path's last name is a trusted link, the
// entry is the one the link leads to, so that a file written under it
// replaces the link's target and the link stays a link.
struct TrustedEntry {
  UniqueFd dir;      // an O_PATH descriptor: for the *at calls
  std::string name;  // an entry of dir, no symbolic link when walked
  bool exists = false;
  bool through_link = false;  // the path's last name was a symbolic link
  // Set when the last link followed was another user's: whatever is opened
  // under name must still belong to that user.
  std::optional<uid_t> required_owner;
};

// Walks path (absolute, or relative to at_fd, which may be AT_FDCWD).
// A missing last entry is no error (exists is false); a missing directory
// on the way is ENOENT; a refused link is EACCES. A failure's code is the
// errno value.
Result<TrustedEntry> FindTrustedEntry(int at_fd, std::string_view path);

// Opens entry as openat(2) would with flags and mode, never through a
// symbolic link. O_TRUNC cuts the file only once the owner check passed.
// A failure's code is the errno value.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): open(2)'s own order
Result<UniqueFd> OpenTrustedEntry(const TrustedEntry& entry, int flags, mode_t mode = 0);

// FindTrustedEntry and OpenTrustedEntry in one: what open(2) does, under the
// rule above. For "open this name in the current directory, creating it":
// OpenTrusted(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK,
// 0666), then fstat that it is a regular file.
Result<UniqueFd> OpenTrusted(int at_fd, std::string_view path, int flags, mode_t mode = 0);

}  // namespace hostio
