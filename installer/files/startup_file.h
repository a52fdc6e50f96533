#pragma once
// The DOS start-up file as the installer handles it: one text of at most
// 65,516 characters, the package's four commands appended after a backup
// copy, and the new file put in place in one step so that a failed write
// leaves the old file whole.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"

namespace installer {

inline constexpr const char* kStartupFile = "C:\\AUTOEXEC.BAT";
inline constexpr const char* kStartupBackup = "C:\\AUTOEXEC.BBL";
inline constexpr std::size_t kTextLimit = 65516;
inline constexpr char kEndOfFile = '\x1A';

// NEWLINE: the lines appended to the start-up file (50 characters).
inline constexpr std::string_view kNewLine = "\r\nPATH=C:\\BLARON;%PATH%\r\nC:\r\nCD\\BLARON\r\nBLARONS\r\n ";
static_assert(kNewLine.size() == 50);

struct TextRead {
  bool readable = false;
  std::string text;
  // When not readable: the open (kOpenError) or the read (kReadError)
  // failed, with the DOS error of that call.
  GenericCode generic_code{};
  int dos_error = dos_error::kNone;
};

// The whole file but one end-of-file mark that is its last byte, and never
// more than its first 65,516 bytes. readable is false when the file cannot be
// opened or read.
TextRead ReadTextFile(DosFileService& files, const std::string& dos_path);

// ReadTextFile for the start-up stage: a file that cannot be opened or read
// goes to the alert (Retry reads again; Default, and a file another program
// holds, give an unreadable result and the stage is skipped).
TextRead ReadTextFileForStep(DosFileService& files, ErrorSink& sink, const std::string& dos_path);

// ALREADY: the 1-based position of the first "BLARON" in text turned into
// capitals, 0 when there is none.
std::size_t FindPackageName(std::string_view text);

// Steps 6 to 8 of the start-up change, after the user said Y: back up the
// file, join aein and NEWLINE (a text too long for that is an error with Quit
// as its only option), write the result with its end-of-file mark in place
// of the old file. Returns UDOK: 1 when the new file was written completely.
// at_step runs before each of the three steps.
enum class StartupStep { kBackup, kJoin, kWrite };
int ModifyStartupText(DosFileService& files, ErrorSink& sink, const std::string& aein,
                      const std::function<void(StartupStep)>& at_step = {});

}  // namespace installer
