#pragma once
// SAPOUT.TXT on the host. Lines are gathered and written in large pieces;
// every write is checked, and a piece that does not fit is cut back to its
// last whole line.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "hostio/result.h"
#include "serverlist/srvlist.h"

namespace serverlist {

class DosTextFile final : public OutputFile {
 public:
  explicit DosTextFile(int fd);
  ~DosTextFile() override;
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  int WriteLine(std::string_view line) override;
  int Flush() override;
  int Close() override;

  // Lines are held back until this much is gathered.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

 private:
  // Records `error` and cuts the file back to the last whole line of
  // `reached`, the start of the held lines that made it into the file.
  int Fail(int error, std::string_view reached);

  int fd_;
  int error_ = 0;
  off_t whole_lines_end_ = 0;  // the file's size: whole lines only
  std::string pending_;        // whole lines not yet written
};

// Creates `dos_name` in the current directory for reading and writing,
// emptying it. An existing file whose name differs only in letter case is
// that file, as on DOS. SRVLIST runs as root (for raw IPX), often in a folder
// it does not own alone, so the name is opened by hostio::OpenTrusted's rule
// for links; and it must name a regular file: a named pipe or a device would
// block the run or touch hardware. The error's code is the errno value:
// EACCES for a link that is not followed, EINVAL for a file that is not a
// regular file (EISDIR for a folder), or the system's own.
hostio::Result<std::unique_ptr<OutputFile>> CreateDosFile(const char* dos_name);

}  // namespace serverlist
