#pragma once
// The installer's file copy: byte for byte, replacing an existing target.
// What it cannot do itself goes to the alert: Retry repeats the failed step
// (the open, the create, the rest of the block that fell short), Default gives
// the copy up and the installation goes on (a partly written target stays).

#include <string>

#include "installer/dos_file_service.h"
#include "installer/step_error.h"

namespace installer {

enum class CopyOutcome { kCopied, kGivenUp };

// The name the copy carries in the call trace.
inline constexpr const char* kCopyBuiltIn = "__COPYFILE";

CopyOutcome CopyFile(DosFileService& files, ErrorSink& sink, const std::string& source,
                     const std::string& target);

}  // namespace installer
