#pragma once
// The existence test a step makes before it decides (is a distribution file
// there, an earlier installation, a start-up file), with the alert for a
// lookup that could not tell.

#include <string>

#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"

namespace installer {

// The name the existence test carries in the call trace.
inline constexpr const char* kFileExistsBuiltIn = "FILE";

// Whether a file exists, for a step that must know. A lookup that fails
// (the directory could not be read) is the step's error, never an absent
// file: the alert's Retry looks again, Default gives the test up and answers
// when_given_up, the answer that step can live with.
bool FileExistsForStep(DosFileService& files, ErrorSink& sink, const std::string& dos_path, bool when_given_up);

}  // namespace installer
