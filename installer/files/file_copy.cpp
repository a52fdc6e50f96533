#include "installer/files/file_copy.h"

#include <cstdint>

namespace installer {
namespace {

// What failed in a copy, numbered within the BASE service.
using CopyFailure = ServiceFailure;
constexpr CopyFailure kSourceOpen{GenericCode::kOpenError, 2012};
constexpr CopyFailure kTargetCreate{GenericCode::kCreateError, 2012};
constexpr CopyFailure kSourceRead{GenericCode::kReadError, 2011};
constexpr CopyFailure kTargetWrite{GenericCode::kWriteError, 2016};

ErrorInfo CopyError(CopyFailure failure, int dos_error, const std::string& file) {
  ErrorInfo e;
  e.genericCode = failure.generic;
  e.dosError = dos_error;
  e.retryAllowed = true;
  e.defaultAllowed = true;
  e.serviceCode = failure.service_code;
  e.serviceName = "BASE";
  e.fileName = file;
  e.built_ins = {kCopyBuiltIn};
  return e;
}

// Renames the copy into place; a rename that fails is a write of the target
// that failed. False when the user gave it up (the old target stays).
bool PutInPlace(PendingFile& copy, ErrorSink& sink, const std::string& target) {
  while (int e = copy.Commit()) {
    if (sink.Raise(CopyError(kTargetWrite, e, target)) == Recovery::kDefault) return false;
  }
  return true;
}

}  // namespace

CopyOutcome CopyFile(DosFileService& files, ErrorSink& sink, const std::string& source, const std::string& target,
                     CopyPermissions permissions) {
  // Installing from the install directory itself: nothing to copy, and
  // writing the file while reading it would destroy it.
  if (files.SameFile(source, target)) return CopyOutcome::kInPlace;

  DosOpen in = files.Open(source, OpenMode::kRead, Sharing::kShared);
  while (!in.ok()) {
    // A source held by another program comes back as Default without an alert.
    if (sink.Raise(CopyError(kSourceOpen, in.status().code, source)) == Recovery::kDefault) {
      return CopyOutcome::kGivenUp;
    }
    in = files.Open(source, OpenMode::kRead, Sharing::kShared);
  }
  DosFile& from = **in;
  DosPending out = files.CreateBeside(target, from, permissions);
  while (!out.ok()) {
    if (sink.Raise(CopyError(kTargetCreate, out.status().code, target)) == Recovery::kDefault) {
      return CopyOutcome::kGivenUp;
    }
    out = files.CreateBeside(target, from, permissions);
  }
  PendingFile& to = **out;

  std::uint64_t offset = 0;
  for (bool ended = false; !ended;) {
    std::size_t done = 0;
    while (done < kCopyBlockBytes) {
      DosCopyIo io = to.CopyFrom(from, {.offset = offset + done, .count = kCopyBlockBytes - done});
      done += io.count;
      if (io.read_failed) {
        // Nothing of the target is touched yet: giving up keeps it whole.
        if (sink.Raise(CopyError(kSourceRead, io.dos_error, source)) == Recovery::kDefault) {
          return CopyOutcome::kGivenUp;
        }
        continue;
      }
      if (io.source_ended) {
        ended = true;
        break;
      }
      if (done == kCopyBlockBytes) break;
      if (sink.Raise(CopyError(kTargetWrite, io.dos_error, target)) == Recovery::kDefault) {
        // Copying stops and the partly written target stays.
        PutInPlace(to, sink, target);
        return CopyOutcome::kGivenUp;
      }
    }
    offset += done;
  }
  while (int e = to.Flush()) {
    if (sink.Raise(CopyError(kTargetWrite, e, target)) == Recovery::kDefault) {
      PutInPlace(to, sink, target);
      return CopyOutcome::kGivenUp;
    }
  }
  return PutInPlace(to, sink, target) ? CopyOutcome::kCopied : CopyOutcome::kGivenUp;
}

}  // namespace installer
