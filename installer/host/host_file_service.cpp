#include "installer/host/host_file_service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "hostio/host/trusted_open.h"
#include "installer/host/host_temp_files.h"

namespace installer {
namespace {

bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

bool IsDiskFull(int errno_value) { return errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EFBIG; }

DosIo WriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> data) {
  DosIo io;
  while (io.count < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + io.count, data.size() - io.count, static_cast<off_t>(offset + io.count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk gives a short count and no error, as DOS did.
      if (!IsDiskFull(errno)) io.dos_error = DosErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    io.count += static_cast<std::size_t>(n);
  }
  return io;
}

// Takes both kinds of host lock, so that a holder of either is seen.
int TakeLocks(int fd, bool exclusive) {
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? dos_error::kSharingViolation : DosErrorFromErrno(errno);
  }
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    return (errno == EAGAIN || errno == EACCES) ? dos_error::kSharingViolation : DosErrorFromErrno(errno);
  }
  return dos_error::kNone;
}

class HostFile final : public DosFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    DosIo io;
    while (io.count < buffer.size()) {
      ssize_t n =
          ::pread(fd_, buffer.data() + io.count, buffer.size() - io.count, static_cast<off_t>(offset + io.count));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        io.dos_error = DosErrorFromErrno(errno);
        break;
      }
      if (n == 0) break;
      io.count += static_cast<std::size_t>(n);
    }
    return io;
  }

  DosIo WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return WriteAll(fd_, offset, data);
  }

  std::uint64_t Size() override {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

  int fd() const { return fd_; }
  int Stat(struct stat* st) const { return ::fstat(fd_, st) == 0 ? dos_error::kNone : DosErrorFromErrno(errno); }

  int Flush() override { return ::fsync(fd_) == 0 ? dos_error::kNone : DosErrorFromErrno(errno); }

  // In the kernel, without a pass through user space, as cp copies. Where
  // the kernel cannot, or an error leaves it open whether reading or writing
  // failed, the rest goes through a buffer, which tells the two apart.
  DosCopyIo CopyFrom(DosFile& source, ByteRange range) override {
    auto* from = dynamic_cast<HostFile*>(&source);
    if (from == nullptr) return DosFile::CopyFrom(source, range);
    const auto [offset, count] = range;
    DosCopyIo io;
    while (io.count < count) {
      loff_t in_offset = static_cast<loff_t>(offset + io.count);
      loff_t out_offset = in_offset;
      ssize_t n = ::copy_file_range(from->fd_, &in_offset, fd_, &out_offset, count - io.count, 0);
      if (n > 0) {
        io.count += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0 && static_cast<std::uint64_t>(in_offset) >= from->Size()) {
        io.source_ended = true;
        return io;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && IsDiskFull(errno)) return io;
      DosCopyIo rest = DosFile::CopyFrom(source, {.offset = offset + io.count, .count = count - io.count});
      rest.count += io.count;
      return rest;
    }
    return io;
  }

 private:
  int fd_;
};

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Whose a new file is to be, and its permissions.
struct Ownership {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// Gives a new file (still of mode 0600) the owner and then the mode it is
// to have. Only root can give a file to another user, and a user only to a
// group of his own: where the group cannot be given, the group's permissions
// go, so that the file is never open to more users than it was meant for.
// The file then belongs to the user running BLSETUP, as an editor leaves it.
int GiveOwnerAndMode(int fd, Ownership wanted) {
  mode_t mode = wanted.mode;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
  if (st.st_uid != wanted.uid || st.st_gid != wanted.gid) {
    if (::fchown(fd, wanted.uid, wanted.gid) != 0 && st.st_gid != wanted.gid &&
        ::fchown(fd, static_cast<uid_t>(-1), wanted.gid) != 0) {
      mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    if (::fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
    if (st.st_gid != wanted.gid) mode &= ~static_cast<mode_t>(S_IRWXG);
  }
  return ::fchmod(fd, mode) == 0 ? dos_error::kNone : DosErrorFromErrno(errno);
}

// A regular file reached by the rule of hostio/host/trusted_open.h, open with
// flags. Anything else is refused before it is opened, so that opening
// cannot block on a pipe or touch a device, and checked again once open.
DosOpen OpenRegular(const hostio::TrustedEntry& entry, int flags, struct stat* st) {
  if (!entry.exists) return DosFailure(dos_error::kFileNotFound);
  if (::fstatat(entry.dir.get(), entry.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
    return DosFailure(DosErrorFromErrno(errno));
  }
  if (!S_ISREG(st->st_mode)) return DosFailure(dos_error::kAccessDenied);
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnly(*st)) return DosFailure(dos_error::kAccessDenied);
  hostio::Result<hostio::UniqueFd> opened = hostio::OpenTrustedEntry(entry, flags | O_NONBLOCK | O_NOCTTY, 0666);
  if (!opened.ok()) return DosFailure(DosErrorFromErrno(opened.status().code));
  if (::fstat(opened->get(), st) != 0) return DosFailure(DosErrorFromErrno(errno));
  if (!S_ISREG(st->st_mode)) return DosFailure(dos_error::kAccessDenied);
  // A regular file never blocks; the flag goes so that nothing else sees it.
  const int status_flags = ::fcntl(opened->get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(opened->get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return DosFailure(DosErrorFromErrno(errno));
  }
  return DosOpen(std::make_unique<HostFile>(opened->Release()));
}

// A file that is not there yet, made where the walk found its name missing.
DosOpen CreateNew(const hostio::TrustedEntry& entry) {
  // O_EXCL: whatever appeared under the name since the walk is not ours.
  hostio::Result<hostio::UniqueFd> made = hostio::OpenTrustedEntry(entry, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
  if (!made.ok()) return DosFailure(DosErrorFromErrno(made.status().code));
  return DosOpen(std::make_unique<HostFile>(made->Release()));
}

// The existing file behind a DOS name, when there is one: the directory
// that holds it and its name there, its status, and the file held
// exclusively until it is replaced, so that no other program is in the
// middle of it. A link of the user's own stays one: the file it names is
// replaced; another user's link is followed only by the rule of
// hostio/host/trusted_open.h.
struct HeldTarget {
  hostio::TrustedEntry entry;  // where the new file goes
  bool exists = false;
  struct stat st {};
  std::unique_ptr<DosFile> held;
};

hostio::Result<HeldTarget> HoldTarget(const ResolvedPath& r) {
  if (r.dos_error != 0 && r.dos_error != dos_error::kFileNotFound) return DosFailure(r.dos_error);
  HeldTarget t;
  hostio::Result<hostio::TrustedEntry> found = hostio::FindTrustedEntry(AT_FDCWD, r.host_path);
  if (!found.ok()) return DosFailure(DosErrorFromErrno(found.status().code));
  t.entry = std::move(*found);
  if (!t.entry.exists) {
    // Where the file a link names cannot be found, the link is not
    // replaced by a file either.
    if (t.entry.through_link) return DosFailure(dos_error::kFileNotFound);
    return t;
  }
  t.exists = true;
  DosOpen opened = OpenRegular(t.entry, O_RDWR, &t.st);
  if (!opened.ok()) return opened.status();
  t.held = std::move(*opened);
  if (int e = TakeLocks(static_cast<HostFile&>(*t.held).fd(), true); e != 0) return DosFailure(e);
  return t;
}

// A copy under its temporary name; see PendingFile.
class HostPendingFile final : public PendingFile {
 public:
  HostPendingFile(TempFile temp, hostio::UniqueFd dir, std::string target, std::unique_ptr<DosFile> held)
      : file_(temp.fd),
        temp_(std::move(temp)),
        dir_(std::move(dir)),
        target_(std::move(target)),
        held_(std::move(held)) {}
  ~HostPendingFile() override {
    if (!renamed_) RemoveTempFile(temp_);
  }

  DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override { return file_.ReadAt(offset, buffer); }
  DosIo WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return file_.WriteAt(offset, data);
  }
  std::uint64_t Size() override { return file_.Size(); }
  int Flush() override { return file_.Flush(); }
  DosCopyIo CopyFrom(DosFile& source, ByteRange range) override { return file_.CopyFrom(source, range); }

  int Commit() override {
    if (!renamed_) {
      // In the directory held since the target was found: nothing renamed
      // on the way since can send the file elsewhere.
      if (::renameat(dir_.get(), temp_.name.c_str(), dir_.get(), target_.c_str()) != 0) {
        return DosErrorFromErrno(errno);
      }
      renamed_ = true;
      ForgetTempFile(temp_);
    }
    // The new name on the disk too, before anything counts on it.
    hostio::UniqueFd dir(::openat(dir_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return DosErrorFromErrno(errno);
    return ::fsync(dir.get()) == 0 ? dos_error::kNone : DosErrorFromErrno(errno);
  }

 private:
  HostFile file_;
  TempFile temp_;
  hostio::UniqueFd dir_;
  std::string target_;
  std::unique_ptr<DosFile> held_;
  bool renamed_ = false;
};

// The status of the file a DOS name leads to by the rule of
// hostio/host/trusted_open.h; false when there is none or it may not be followed.
bool StatTrusted(const ResolvedPath& r, struct stat* st) {
  if (r.dos_error != 0) return false;
  hostio::Result<hostio::TrustedEntry> entry = hostio::FindTrustedEntry(AT_FDCWD, r.host_path);
  return entry.ok() && entry->exists && ::fstatat(entry->dir.get(), entry->name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT: return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return dos_error::kAccessDenied;
    case EWOULDBLOCK: return dos_error::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos_error::kDiskFull;
    default: return dos_error::kGeneralFailure;
  }
}

DosFind HostFileService::FileExists(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error == dos_error::kFileNotFound || r.dos_error == dos_error::kPathNotFound) return {};
  if (r.dos_error != 0) return {false, r.dos_error};
  struct stat st {};
  if (::stat(r.host_path.c_str(), &st) != 0) {
    // A link to nothing, or a file removed since the directory was read.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {false, DosErrorFromErrno(errno)};
  }
  return {S_ISREG(st.st_mode), dos_error::kNone};
}

bool HostFileService::DirectoryExists(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  struct stat st {};
  return r.dos_error == 0 && ::stat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int HostFileService::MakeDirectory(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error == 0) return dos_error::kAccessDenied;
  if (r.dos_error != dos_error::kFileNotFound) return r.dos_error;
  hostio::Result<hostio::TrustedEntry> entry = hostio::FindTrustedEntry(AT_FDCWD, r.host_path);
  if (!entry.ok()) return DosErrorFromErrno(entry.status().code);
  if (entry->exists) return dos_error::kAccessDenied;
  return ::mkdirat(entry->dir.get(), entry->name.c_str(), 0777) == 0 ? dos_error::kNone : DosErrorFromErrno(errno);
}

DosOpen HostFileService::Open(const std::string& dos_path, OpenMode mode, Sharing sharing) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error != 0) return DosFailure(r.dos_error);
  hostio::Result<hostio::TrustedEntry> entry = hostio::FindTrustedEntry(AT_FDCWD, r.host_path);
  if (!entry.ok()) return DosFailure(DosErrorFromErrno(entry.status().code));
  struct stat st {};
  DosOpen opened = OpenRegular(*entry, mode == OpenMode::kRead ? O_RDONLY : O_RDWR, &st);
  if (!opened.ok()) return opened;
  const int fd = static_cast<HostFile&>(**opened).fd();
  if (int e = TakeLocks(fd, sharing == Sharing::kExclusive); e != 0) return DosFailure(e);
  return opened;
}

DosOpen HostFileService::Create(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error != 0 && r.dos_error != dos_error::kFileNotFound) return DosFailure(r.dos_error);
  hostio::Result<hostio::TrustedEntry> entry = hostio::FindTrustedEntry(AT_FDCWD, r.host_path);
  if (!entry.ok()) return DosFailure(DosErrorFromErrno(entry.status().code));
  struct stat st {};
  DosOpen opened = entry->exists ? OpenRegular(*entry, O_WRONLY, &st) : CreateNew(*entry);
  if (!opened.ok()) return opened;
  // Cut the old content only once the locks show nobody else holds the file.
  const int fd = static_cast<HostFile&>(**opened).fd();
  if (int e = TakeLocks(fd, true); e != 0) return DosFailure(e);
  if (::ftruncate(fd, 0) != 0) return DosFailure(DosErrorFromErrno(errno));
  return opened;
}

bool HostFileService::SameFile(const std::string& dos_path_a, const std::string& dos_path_b) {
  struct stat st_a {
  }, st_b{};
  return StatTrusted(map_.Resolve(dos_path_a), &st_a) && StatTrusted(map_.Resolve(dos_path_b), &st_b) &&
         st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

DosPending HostFileService::CreateBeside(const std::string& dos_path, DosFile& source, CopyPermissions permissions) {
  hostio::Result<HeldTarget> held = HoldTarget(map_.Resolve(dos_path));
  if (!held.ok()) return held.status();
  HeldTarget& target = *held;

  struct stat from {};
  from.st_mode = 0666;
  from.st_uid = ::geteuid();
  from.st_gid = ::getegid();
  if (auto* host_source = dynamic_cast<HostFile*>(&source)) {
    if (int e = host_source->Stat(&from); e != 0) return DosFailure(e);
  }
  Ownership wanted{.mode = 0, .uid = ::geteuid(), .gid = ::getegid()};
  // A copy is the installer's own file to write again, as a DOS copy lost the
  // read-only attribute: the owner may always write it.
  if (permissions == CopyPermissions::kLikeSource) {
    wanted.mode = (from.st_mode & 0777) | S_IWUSR;
    wanted.uid = from.st_uid;
    wanted.gid = from.st_gid;
  } else if (target.exists) {
    wanted.mode = target.st.st_mode & 07777;
    wanted.uid = target.st.st_uid;
    wanted.gid = target.st.st_gid;
  } else {
    wanted.mode = ((from.st_mode & 0777) | S_IWUSR) & ~CurrentUmask();
  }

  hostio::Result<TempFile> temp = CreateTempFileIn(target.entry.dir.get());
  if (!temp.ok()) return DosFailure(DosErrorFromErrno(temp.status().code));
  const int temp_fd = temp->fd;
  auto pending = std::make_unique<HostPendingFile>(std::move(*temp), std::move(target.entry.dir),
                                                   std::move(target.entry.name), std::move(target.held));
  // A new file in a set-group-ID directory gets the directory's group, not ours.
  if (!target.exists && permissions == CopyPermissions::kLikeCp) {
    struct stat made {};
    if (::fstat(temp_fd, &made) != 0) return DosFailure(DosErrorFromErrno(errno));
    wanted.gid = made.st_gid;
  }
  if (int e = GiveOwnerAndMode(temp_fd, wanted); e != 0) return DosFailure(e);
  return DosPending(std::move(pending));
}

int HostFileService::ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) {
  hostio::Result<HeldTarget> held = HoldTarget(map_.Resolve(dos_path));
  if (!held.ok()) return held.status().code;
  HeldTarget& target = *held;
  Ownership wanted{.mode = 0666 & ~CurrentUmask(), .uid = ::geteuid(), .gid = ::getegid()};
  if (target.exists) {
    wanted.mode = target.st.st_mode & 07777;
    wanted.uid = target.st.st_uid;
    wanted.gid = target.st.st_gid;
  }
  hostio::Result<TempFile> temp = CreateTempFileIn(target.entry.dir.get());
  if (!temp.ok()) return DosErrorFromErrno(temp.status().code);
  const int temp_fd = temp->fd;
  HostPendingFile pending(std::move(*temp), std::move(target.entry.dir), std::move(target.entry.name),
                          std::move(target.held));
  if (!target.exists) {
    struct stat made {};
    if (::fstat(temp_fd, &made) != 0) return DosErrorFromErrno(errno);
    wanted.gid = made.st_gid;
  }
  if (int e = GiveOwnerAndMode(temp_fd, wanted); e != 0) return e;
  DosIo io = pending.WriteAt(0, content);
  if (io.count != content.size()) return io.dos_error != 0 ? io.dos_error : dos_error::kDiskFull;
  if (int e = pending.Flush(); e != 0) return e;
  return pending.Commit();
}

}  // namespace installer
