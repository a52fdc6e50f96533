#pragma once
// The installer's file copy: byte for byte, replacing an existing target.
// The copy is written beside its target and put in its place only when whole
// (or when the user gives up a write that fell short: the partly written
// copy then stays, as it always has), so no way out leaves a target cut short
// that was whole before. What it cannot do itself goes to the alert: Retry
// repeats the failed step (the open, the create, the rest of the block that
// fell short), Default gives the copy up and the installation goes on.

#include <cstddef>
#include <string>

#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"

namespace installer {

enum class CopyOutcome {
  kCopied,
  // Source and target are one file: it is already where it belongs.
  kInPlace,
  kGivenUp,
};

// The name the copy carries in the call trace.
inline constexpr const char* kCopyBuiltIn = "__COPYFILE";

// What one write of the copy moves at most, and what Retry after a write
// that fell short writes the rest of.
inline constexpr std::size_t kCopyBlockBytes = std::size_t{8} << 20;

CopyOutcome CopyFile(DosFileService& files, ErrorSink& sink, const std::string& source, const std::string& target,
                     CopyPermissions permissions = CopyPermissions::kLikeCp);

}  // namespace installer
