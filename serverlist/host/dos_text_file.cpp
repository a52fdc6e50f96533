#include "serverlist/host/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "hostio/dos_name.h"
#include "hostio/host/trusted_open.h"
#include "hostio/status.h"

namespace serverlist {
namespace {

// Why a name cannot be SAPOUT.TXT when it is no regular file: 0 when it is.
int NotRegularFileError(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

hostio::Status OpenError(const std::string& name, int error) {
  return hostio::Status::FromErrno("cannot create " + name, error);
}

// Opens `name` in the current directory for reading and writing, creating it
// (mode 0666 less the umask), and empties it once every check has passed.
hostio::Result<hostio::UniqueFd> OpenOutput(const std::string& name) {
  const hostio::Result<hostio::TrustedEntry> found = hostio::FindTrustedEntry(AT_FDCWD, name);
  if (!found.ok()) return OpenError(name, found.status().code);
  const hostio::TrustedEntry& entry = *found;
  // A device or a named pipe is refused before it is opened: opening a
  // serial line raises its DTR.
  struct stat before {};
  if (entry.exists && ::fstatat(entry.dir.get(), entry.name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0) {
    if (const int error = NotRegularFileError(before.st_mode); error != 0) return OpenError(name, error);
  }
  // O_NONBLOCK: should a named pipe come in between, the open does not wait
  // for a reader.
  hostio::Result<hostio::UniqueFd> opened =
      hostio::OpenTrustedEntry(entry, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (!opened.ok()) return OpenError(name, opened.status().code);
  struct stat after {};
  if (::fstat(opened->get(), &after) != 0) return OpenError(name, errno);
  if (const int error = NotRegularFileError(after.st_mode); error != 0) return OpenError(name, error);
  // Writes go to a regular file and never wait; the flag only kept the open
  // from waiting.
  const int flags = ::fcntl(opened->get(), F_GETFL);
  if (flags < 0 || ::fcntl(opened->get(), F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(opened->get(), 0) != 0) {
    return OpenError(name, errno);
  }
  return opened;
}

}  // namespace

DosTextFile::DosTextFile(int fd) : fd_(fd) { pending_.reserve(kPieceBytes + 256); }

DosTextFile::~DosTextFile() { Close(); }

int DosTextFile::WriteLine(std::string_view line) {
  if (error_ != 0) return error_;
  pending_.append(line);
  return pending_.size() >= kPieceBytes ? Flush() : 0;
}

int DosTextFile::Flush() {
  if (error_ != 0) return error_;
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = write(fd_, pending_.data() + written, pending_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno, std::string_view(pending_).substr(0, written));
    if (n == 0) return Fail(EIO, std::string_view(pending_).substr(0, written));
    written += static_cast<std::size_t>(n);
  }
  whole_lines_end_ += static_cast<off_t>(written);
  pending_.clear();
  return 0;
}

int DosTextFile::Fail(int error, std::string_view reached) {
  error_ = error;
  // The held lines are whole, so what reached the file ends with whole lines
  // up to its last line end; the rest of that piece goes.
  const std::size_t last_end = reached.rfind('\n');
  const std::size_t keep = last_end == std::string_view::npos ? 0 : last_end + 1;
  // A device such as /dev/full cannot be cut, and nothing reached it.
  [[maybe_unused]] const int cut = ftruncate(fd_, whole_lines_end_ + static_cast<off_t>(keep));
  pending_.clear();
  return error_;
}

int DosTextFile::Close() {
  if (fd_ < 0) return error_;
  Flush();
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

hostio::Result<std::unique_ptr<OutputFile>> CreateDosFile(const char* dos_name) {
  // A name we could not look for might stand beside another spelling of it,
  // which would then survive as a stale copy: not writing is the sound way.
  const hostio::Result<std::optional<std::string>> existing = hostio::FindDosName(".", dos_name);
  if (!existing.ok()) return existing.status();
  hostio::Result<hostio::UniqueFd> fd = OpenOutput(existing->value_or(dos_name));
  if (!fd.ok()) return fd.status();
  return std::unique_ptr<OutputFile>(std::make_unique<DosTextFile>(fd->Release()));
}

}  // namespace serverlist
