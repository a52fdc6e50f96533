#include "hostio/host/trusted_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace hostio {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

// One walk through a path and the links it meets on the way.
struct Walk {
  std::string_view whole;  // the path as asked for, for the message
  int links = 0;
};

Status Failed(const Walk& walk, int error) { return Status::FromErrno(std::string(walk.whole), error); }

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) parts.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The directory a path starts from: the root for an absolute one.
UniqueFd StartOf(int at_fd, std::string_view path) {
  if (!path.empty() && path[0] == '/') return UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return UniqueFd(::openat(at_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The text of the link open (O_PATH) as fd: the very link whose owner was
// checked, not whatever has its name by now.
bool ReadLink(int fd, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = ::readlinkat(fd, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

Result<TrustedEntry> WalkFrom(UniqueFd dir, std::string_view path, Walk* walk) {
  if (!dir.valid()) return Failed(*walk, errno);
  const std::vector<std::string> parts = SplitPath(path);
  TrustedEntry out;
  if (parts.empty()) {
    // "/" or "": the directory itself.
    out.dir = std::move(dir);
    out.name = ".";
    out.exists = true;
    return out;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& name = parts[i];
    struct stat st {};
    // A last name that is no link is only looked at: the caller's open is
    // then the one open of that file (and the one close a tracer sees).
    if (last && ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
      out.dir = std::move(dir);
      out.name = name;
      out.exists = true;
      return out;
    }
    UniqueFd fd(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
      if (errno == ENOENT && last) {
        out.dir = std::move(dir);
        out.name = name;
        return out;
      }
      return Failed(*walk, errno);
    }
    if (::fstat(fd.get(), &st) != 0) return Failed(*walk, errno);
    if (!S_ISLNK(st.st_mode)) {
      if (last) {
        out.dir = std::move(dir);
        out.name = name;
        out.exists = true;
        return out;
      }
      if (!S_ISDIR(st.st_mode)) return Failed(*walk, ENOTDIR);
      dir = std::move(fd);
      continue;
    }

    if (++walk->links > kMaxLinks) return Failed(*walk, ELOOP);
    std::string target;
    if (!ReadLink(fd.get(), &target)) return Failed(*walk, errno);
    if (target.empty()) return Failed(*walk, ENOENT);
    UniqueFd start = target[0] == '/' ? StartOf(AT_FDCWD, target) : UniqueFd(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
    Result<TrustedEntry> found = WalkFrom(std::move(start), target, walk);
    if (!found.ok()) return found;
    TrustedEntry& sub = *found;
    const uid_t link_owner = st.st_uid;
    const bool own_link = link_owner == ::geteuid();

    if (!last) {
      if (!sub.exists) return Failed(*walk, ENOENT);
      UniqueFd next(::openat(sub.dir.get(), sub.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return Failed(*walk, errno);
      // The owner of the directory held, not of what had its name a moment ago.
      struct stat reached {};
      if (::fstat(next.get(), &reached) != 0) return Failed(*walk, errno);
      if (!own_link && reached.st_uid != link_owner) return Failed(*walk, EACCES);
      if (sub.required_owner && reached.st_uid != *sub.required_owner) return Failed(*walk, EACCES);
      dir = std::move(next);
      continue;
    }

    sub.through_link = true;
    if (!own_link) {
      // Another user's link to nothing would have us create a file where
      // that user chose.
      if (!sub.exists) return Failed(*walk, EACCES);
      struct stat reached {};
      if (::fstatat(sub.dir.get(), sub.name.c_str(), &reached, AT_SYMLINK_NOFOLLOW) != 0) return Failed(*walk, errno);
      if (reached.st_uid != link_owner) return Failed(*walk, EACCES);
      sub.required_owner = link_owner;
    }
    return found;
  }
  return Failed(*walk, ENOENT);  // not reached: the last part returns
}

}  // namespace

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<TrustedEntry> FindTrustedEntry(int at_fd, std::string_view path) {
  Walk walk{.whole = path};
  if (path.empty()) return Failed(walk, ENOENT);
  return WalkFrom(StartOf(at_fd, path), path, &walk);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): open(2)'s own order
Result<UniqueFd> OpenTrustedEntry(const TrustedEntry& entry, int flags, mode_t mode) {
  const auto failed = [&entry](int error) { return Status::FromErrno(entry.name, error); };
  int open_flags = flags | O_NOFOLLOW | O_CLOEXEC;
  const bool check_owner = entry.required_owner.has_value();
  if (check_owner) {
    // Nothing is created or cut before the owner is known: the file is
    // opened as it is, checked, and only then cut.
    if (!entry.exists) return failed(EACCES);
    open_flags &= ~(O_CREAT | O_EXCL | O_TRUNC);
  }
  UniqueFd fd(::openat(entry.dir.get(), entry.name.c_str(), open_flags, mode));
  if (!fd.valid()) return failed(errno);
  if (check_owner) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(errno);
    if (st.st_uid != *entry.required_owner) return failed(EACCES);
    if ((flags & O_TRUNC) != 0 && S_ISREG(st.st_mode) && ::ftruncate(fd.get(), 0) != 0) return failed(errno);
  }
  return fd;
}

Result<UniqueFd> OpenTrusted(int at_fd, std::string_view path, int flags, mode_t mode) {
  Result<TrustedEntry> entry = FindTrustedEntry(at_fd, path);
  if (!entry.ok()) return entry.status();
  Result<UniqueFd> opened = OpenTrustedEntry(*entry, flags, mode);
  // Named as asked for, not by the last entry alone.
  if (!opened.ok()) return Status::FromErrno(std::string(path), opened.status().code);
  return opened;
}

}  // namespace hostio
