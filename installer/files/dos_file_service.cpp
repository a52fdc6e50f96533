/*
 * Builds the Status for an open that failed with a DOS error number, and gives every DosFile a
 * default CopyFrom that moves bytes through a buffer at the same offset in both files.
 */
#include "installer/files/dos_file_service.h"

#include <algorithm>
#include <string>
#include <vector>

namespace installer {

hostio::Status DosFailure(int dos_error) {
  return hostio::Status::Error(dos_error, "DOS error " + std::to_string(dos_error));
}

DosCopyIo DosFile::CopyFrom(DosFile& source, ByteRange range) {
  const auto [offset, count] = range;
  constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
  // The buffer is the smaller of 1 MiB and the request, so a 300-byte range allocates only 300
  // bytes and a zero count skips the loop.
  std::vector<std::uint8_t> buffer(std::min(count, kBufferBytes));
  DosCopyIo io;
  while (io.count < count) {
    const std::size_t want = std::min(buffer.size(), count - io.count);
    DosIo got = source.ReadAt(offset + io.count, std::span(buffer).first(want));
    if (got.dos_error != 0) {
      io.read_failed = true;
      io.dos_error = got.dos_error;
      return io;
    }
    DosIo put = WriteAt(offset + io.count, std::span<const std::uint8_t>(buffer).first(got.count));
    io.count += put.count;
    if (put.count != got.count) {
      io.dos_error = put.dos_error;
      return io;
    }
    // A read shorter than asked means the source ended, so the loop stops instead of reading past
    // it.
    if (got.count < want) {
      io.source_ended = true;
      return io;
    }
  }
  return io;
}

}  // namespace installer
