#include "serverlist/host/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace serverlist {
namespace {

// As the kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The text of the link `link` (an O_PATH descriptor of the link itself):
// read through the descriptor, so it is the link that was checked.
bool LinkText(int link, std::string* text) {
  char buffer[4096];
  const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
  text->assign(buffer, static_cast<size_t>(n));
  return true;
}

// Opens `name` in `dir`, following a link at the last place only by the
// rule above. `create` allows making the file; a link not trusted for its
// own sake never creates one (the file it leads to would be ours, not the
// link's owner's).
int OpenAt(int dir, const std::string& name, bool create, int links_left, int* error) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A device or a named pipe is refused before it is opened: opening a
    // serial line raises its DTR.
    struct stat before {};
    const bool exists = ::fstatat(dir, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return *error = errno, -1;
    if (exists && S_ISDIR(before.st_mode)) return *error = EISDIR, -1;
    if (exists && !S_ISREG(before.st_mode) && !S_ISLNK(before.st_mode)) return *error = EINVAL, -1;

    if (!exists || S_ISREG(before.st_mode)) {
      const int fd = ::openat(dir, name.c_str(), kFlags | (create ? O_CREAT : 0), 0666);
      if (fd < 0 && errno == ELOOP) continue;  // a link came meanwhile: look again
      if (fd < 0) return *error = errno, -1;
      struct stat opened {};
      if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
          (exists && (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino))) {
        // Swapped between the look and the open: not the file looked at.
        const bool regular = S_ISREG(opened.st_mode);
        ::close(fd);
        if (regular) continue;
        return *error = EINVAL, -1;
      }
      return fd;
    }

    // A symbolic link: held open itself, so the owner and the text belong
    // to one and the same link.
    if (links_left <= 0) return *error = ELOOP, -1;
    Fd link(::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (link.get() < 0) return *error = errno, -1;
    struct stat link_stat {};
    std::string target;
    if (::fstat(link.get(), &link_stat) != 0) return *error = errno, -1;
    if (!S_ISLNK(link_stat.st_mode)) continue;  // replaced meanwhile
    if (!LinkText(link.get(), &target) || target.empty()) return *error = ELOOP, -1;

    const bool ours = link_stat.st_uid == ::geteuid();
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? target : target.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return *error = ELOOP, -1;
    // The link's folder part is resolved by the kernel from the link's own
    // folder; the file at its end is held to the rule again.
    Fd target_dir(::openat(target[0] == '/' ? AT_FDCWD : dir, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (target_dir.get() < 0) return *error = errno, -1;
    int fd = OpenAt(target_dir.get(), leaf, create && ours, links_left - 1, error);
    if (fd < 0) {
      // Through another's link, a file that does not exist is not the
      // link owner's file either.
      if (!ours && *error == ENOENT) *error = EACCES;
      return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      *error = errno;
      ::close(fd);
      return -1;
    }
    if (!ours && opened.st_uid != link_stat.st_uid) {
      ::close(fd);
      return *error = EACCES, -1;
    }
    return fd;
  }
  return *error = ELOOP, -1;
}

}  // namespace

int OpenOwnRegularFile(int dir, const char* name, int* error) {
  Fd fd(OpenAt(dir, name, true, kMaxLinks, error));
  if (fd.get() < 0) return -1;
  // Writes go to a regular file and never wait; the flag only kept the open
  // from waiting.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd.get(), 0) != 0) {
    *error = errno;
    return -1;
  }
  return fd.release();
}

}  // namespace serverlist
