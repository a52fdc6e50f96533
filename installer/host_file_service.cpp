/*
 * Serves DOS-style file calls from host files. Each call first turns the DOS path into a host path
 * with map_.Resolve, and every host errno is turned into a DOS error code by DosErrorFromErrno.
 * Open and Create hand back a HostFile that owns the descriptor, once both kinds of host lock have
 * been taken without waiting. ReplaceFile keeps the old file locked while the new content is
 * written to a temporary file in the target's directory, with the old file's mode and, where
 * possible, its owner. The content is synced to disk before the temporary file is put in place.
 */
#include "installer/host_file_service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "installer/temp_files.h"

namespace installer {
namespace {

// Read-only means no write bit for anybody; a file with any write bit counts as writable, even
// where this user could not write it.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

bool IsDiskFull(int errno_value) {
  return errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EFBIG;
}

// Loops until all of data is written, retrying EINTR. A zero count stops the loop rather than
// spinning. On a disk-full errno, dos_error stays 0 and only the count comes up short.
DosIo WriteAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> data) {
  DosIo io;
  while (io.count < data.size()) {
    ssize_t n = ::pwrite(fd, data.data() + io.count, data.size() - io.count,
                         static_cast<off_t>(offset + io.count));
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
  // LOCK_NB: a lock held by someone else fails at once with EWOULDBLOCK, reported as a sharing
  // violation, instead of blocking.
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? dos_error::kSharingViolation : DosErrorFromErrno(errno);
  }
  // l_start and l_len are zero, so the record lock covers the whole file, however far it grows. If
  // this step fails, the caller's close of fd also drops the flock taken above.
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    return (errno == EAGAIN || errno == EACCES) ? dos_error::kSharingViolation
                                                : DosErrorFromErrno(errno);
  }
  return dos_error::kNone;
}

// Owns fd and closes it when destroyed; copying is deleted so the descriptor is never closed
// twice.
class HostFile final : public DosFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { ::close(fd_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    DosIo io;
    // A read at or past end of file ends with a short count and no error, as DOS reports end of
    // file.
    while (io.count < buffer.size()) {
      ssize_t n = ::pread(fd_, buffer.data() + io.count, buffer.size() - io.count,
                          static_cast<off_t>(offset + io.count));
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
    // A failed fstat reads as size 0, the same as an empty file.
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

  int Flush() override { return ::fsync(fd_) == 0 ? dos_error::kNone : DosErrorFromErrno(errno); }

 private:
  int fd_;
};

// Closes the descriptor on every early return; release hands it on to a HostFile and leaves
// nothing to close.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string DirectoryOf(const std::string& host_path) {
  auto slash = host_path.rfind('/');
  // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
}

}  // namespace

int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    // An existing name where a new one is needed counts as access denied, as in DOS.
    case EEXIST:
      return dos_error::kAccessDenied;
    case EWOULDBLOCK:
      return dos_error::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    default:
      return dos_error::kGeneralFailure;
  }
}

DosFind HostFileService::FileExists(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  // A missing file or directory is a plain "no", not an error.
  if (r.dos_error == dos_error::kFileNotFound || r.dos_error == dos_error::kPathNotFound) return {};
  if (r.dos_error != 0) return {false, r.dos_error};
  struct stat st {};
  // stat follows links, so a link counts as a file only if it leads to a regular one; a directory
  // gives false with no error.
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
  // Any failure to resolve or stat the path counts as no directory.
  return r.dos_error == 0 && ::stat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int HostFileService::MakeDirectory(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  // A successful resolve means something already has that name; only a missing last component goes
  // on, while a missing directory on the way is passed back.
  if (r.dos_error == 0) return dos_error::kAccessDenied;
  if (r.dos_error != dos_error::kFileNotFound) return r.dos_error;
  return ::mkdir(r.host_path.c_str(), 0777) == 0 ? dos_error::kNone : DosErrorFromErrno(errno);
}

DosOpen HostFileService::Open(const std::string& dos_path, OpenMode mode, Sharing sharing) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error != 0) return {nullptr, r.dos_error};
  struct stat st {};
  // Checked before opening, so a directory or device is never opened.
  if (::stat(r.host_path.c_str(), &st) != 0) return {nullptr, DosErrorFromErrno(errno)};
  if (!S_ISREG(st.st_mode)) return {nullptr, dos_error::kAccessDenied};
  if (mode == OpenMode::kReadWrite && IsReadOnly(st)) return {nullptr, dos_error::kAccessDenied};
  int flags = (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(r.host_path.c_str(), flags);
  if (fd < 0) return {nullptr, DosErrorFromErrno(errno)};
  FdCloser closer(fd);
  // Exclusive sharing takes LOCK_EX and F_WRLCK; otherwise shared locks, so several readers may
  // hold the file at once.
  if (int e = TakeLocks(fd, sharing == Sharing::kExclusive); e != 0) return {nullptr, e};
  return {std::make_unique<HostFile>(closer.release()), dos_error::kNone};
}

DosOpen HostFileService::Create(const std::string& dos_path) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error != 0 && r.dos_error != dos_error::kFileNotFound) return {nullptr, r.dos_error};
  if (r.dos_error == 0) {
    struct stat st {};
    if (::stat(r.host_path.c_str(), &st) != 0) return {nullptr, DosErrorFromErrno(errno)};
    // An existing entry is replaced only if it is a regular file with a write bit.
    if (!S_ISREG(st.st_mode) || IsReadOnly(st)) return {nullptr, dos_error::kAccessDenied};
  }
  // Cut the old content only once the locks show nobody else holds the file.
  int fd = ::open(r.host_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return {nullptr, DosErrorFromErrno(errno)};
  FdCloser closer(fd);
  if (int e = TakeLocks(fd, true); e != 0) return {nullptr, e};
  if (::ftruncate(fd, 0) != 0) return {nullptr, DosErrorFromErrno(errno)};
  return {std::make_unique<HostFile>(closer.release()), dos_error::kNone};
}

int HostFileService::ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) {
  ResolvedPath r = map_.Resolve(dos_path);
  if (r.dos_error != 0 && r.dos_error != dos_error::kFileNotFound) return r.dos_error;
  // A start-up file that is a link stays one: the file it names is replaced.
  std::string target = r.host_path;
  if (r.dos_error == 0) {
    char* real = ::realpath(r.host_path.c_str(), nullptr);
    if (real == nullptr) return DosErrorFromErrno(errno);
    target = real;
    std::free(real);
  }

  // umask can only be read by setting it, so it is set and at once put back; the result is the
  // mode a new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t new_mode = 0666 & ~mask;
  std::optional<FdCloser> old_file;
  struct stat old {};
  if (r.dos_error == 0) {
    if (::stat(target.c_str(), &old) != 0) return DosErrorFromErrno(errno);
    if (!S_ISREG(old.st_mode) || IsReadOnly(old)) return dos_error::kAccessDenied;
    // An existing file's permission bits, including setuid, setgid and sticky, go to its
    // replacement.
    new_mode = old.st_mode & 07777;
    // Held for the whole replacement, so no other program is in the middle of it.
    int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return DosErrorFromErrno(errno);
    // Closed, and its locks dropped, only when the function returns, on success or failure.
    old_file.emplace(fd);
    if (int e = TakeLocks(fd, true); e != 0) return e;
  }

  int errno_value = 0;
  std::unique_ptr<TempFile> temp = TempFile::Create(DirectoryOf(target), &errno_value);
  if (!temp) return DosErrorFromErrno(errno_value);
  // Set explicitly so the new file does not keep the temporary file's creation mode.
  if (::fchmod(temp->fd(), new_mode) != 0) return DosErrorFromErrno(errno);
  if (r.dos_error == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Only root can give the file back its owner; for anybody else this
    // fails and the new file is the user's own, as any editor would leave it.
    (void)::fchown(temp->fd(), old.st_uid, old.st_gid);
  }
  DosIo io = WriteAll(temp->fd(), 0, content);
  // A short count with no error is the disk-full case WriteAll leaves silent.
  if (io.count != content.size()) return io.dos_error != 0 ? io.dos_error : dos_error::kDiskFull;
  // Synced first so that what takes the old file's place is already on disk.
  if (::fsync(temp->fd()) != 0) return DosErrorFromErrno(errno);
  // PutInPlace reports an errno value, mapped here like the others.
  if (int e = temp->PutInPlace(target); e != 0) return DosErrorFromErrno(e);
  return dos_error::kNone;
}

}  // namespace installer
