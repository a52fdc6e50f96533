/*
 * Copies a file in 32 KiB blocks through DosFileService and sends each failing step to ErrorSink
 * as a StepError that allows both Retry and Default. The steps run in order: open the source,
 * create the target, then read and write block by block at matching offsets, then flush. Each step
 * sits in its own loop, so Retry repeats only that step. Default returns kGivenUp at once and
 * leaves the target as far as it was written.
 */
#include "installer/file_copy.h"

#include <array>
#include <cstdint>

namespace installer {
namespace {

constexpr std::size_t kBlockBytes = 32 * 1024;

// Service code 2012 is used for the open and the create, 2011 for a read and 2016 for a write or a
// flush; built_ins puts the copy's trace name on the error.
StepError CopyError(int generic, int service_code, int dos_error, const std::string& file) {
  StepError e;
  e.generic_code = generic;
  e.dos_error = dos_error;
  e.retry_allowed = true;
  e.default_allowed = true;
  e.service_code = service_code;
  e.service_name = "BASE";
  e.file_name = file;
  e.built_ins = {kCopyBuiltIn};
  return e;
}

}  // namespace

CopyOutcome CopyFile(DosFileService& files, ErrorSink& sink, const std::string& source,
                     const std::string& target) {
  DosOpen in;
  for (;;) {
    in = files.Open(source, OpenMode::kRead, Sharing::kShared);
    if (in.file) break;
    // A source held by another program comes back as Default without an alert.
    if (sink.Raise(CopyError(generic_code::kOpenError, 2012, in.dos_error, source)) == Recovery::kDefault) {
      return CopyOutcome::kGivenUp;
    }
  }
  DosOpen out;
  // The target is created only after the source opens, so a source that cannot be read leaves any
  // existing target untouched.
  for (;;) {
    out = files.Create(target);
    if (out.file) break;
    if (sink.Raise(CopyError(generic_code::kCreateError, 2012, out.dos_error, target)) ==
        Recovery::kDefault) {
      return CopyOutcome::kGivenUp;
    }
  }

  std::array<std::uint8_t, kBlockBytes> block;
  // Reads and writes use the same offset, so a repeated read fetches the same block again and the
  // target's bytes land at their source positions.
  std::uint64_t offset = 0;
  for (;;) {
    DosIo got = in.file->ReadAt(offset, block);
    while (got.dos_error != 0) {
      if (sink.Raise(CopyError(generic_code::kReadError, 2011, got.dos_error, source)) ==
          Recovery::kDefault) {
        return CopyOutcome::kGivenUp;
      }
      got = in.file->ReadAt(offset, block);
    }
    // A read that returns no bytes is the end of the source.
    if (got.count == 0) break;
    std::size_t done = 0;
    // Each write starts where the last one stopped. If 32768 bytes are read and a write puts
    // 20000, Retry writes the remaining 12768 bytes at offset + 20000.
    while (done < got.count) {
      DosIo put = out.file->WriteAt(offset + done, std::span(block).subspan(done, got.count - done));
      done += put.count;
      if (done == got.count) break;
      if (sink.Raise(CopyError(generic_code::kWriteError, 2016, put.dos_error, target)) ==
          Recovery::kDefault) {
        return CopyOutcome::kGivenUp;
      }
    }
    offset += got.count;
  }
  // Flush returns a DOS error, or 0 on success, so the loop repeats until it succeeds or the user
  // chooses Default.
  while (int e = out.file->Flush()) {
    if (sink.Raise(CopyError(generic_code::kWriteError, 2016, e, target)) == Recovery::kDefault) {
      return CopyOutcome::kGivenUp;
    }
  }
  return CopyOutcome::kCopied;
}

}  // namespace installer
