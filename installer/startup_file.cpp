#include "installer/startup_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "installer/file_copy.h"

namespace installer {

TextRead ReadTextFile(DosFileService& files, const std::string& dos_path) {
  TextRead result;
  DosOpen opened = files.Open(dos_path, OpenMode::kRead, Sharing::kShared);
  if (!opened.file) return result;
  // One byte past the limit tells whether a final mark may be dropped.
  std::uint64_t size = opened.file->Size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTextLimit + 1)));
  DosIo io = opened.file->ReadAt(0, bytes);
  if (io.dos_error != 0 || io.count != bytes.size()) return result;
  if (size == bytes.size() && !bytes.empty() && bytes.back() == kEndOfFile) bytes.pop_back();
  if (bytes.size() > kTextLimit) bytes.resize(kTextLimit);
  result.readable = true;
  result.text.assign(bytes.begin(), bytes.end());
  return result;
}

std::size_t FindPackageName(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  });
  std::size_t at = upper.find("BLARON");
  return at == std::string::npos ? 0 : at + 1;
}

int ModifyStartupText(DosFileService& files, ErrorSink& sink, const std::string& aein,
                      const std::function<void(StartupStep)>& at_step) {
  auto step = [&](StartupStep s) {
    if (at_step) at_step(s);
  };
  step(StartupStep::kBackup);
  // The backup may hold what the start-up file holds (a NET USE password, say).
  CopyFile(files, sink, kStartupFile, kStartupBackup, CopyPermissions::kLikeSource);
  step(StartupStep::kJoin);
  if (aein.size() + kNewLine.size() > kTextLimit) {
    StepError e;
    e.generic_code = generic_code::kStringOverflow;
    e.service_code = 1209;
    e.service_name = "BASE";
    e.operation = "+";
    sink.Raise(e);
    // The alert offers only Quit; should it ever come back, the old file stays.
    return 0;
  }
  std::string newae = aein;
  newae += kNewLine;
  newae += kEndOfFile;
  step(StartupStep::kWrite);
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(newae.data()), newae.size());
  return files.ReplaceFile(kStartupFile, bytes) == 0 ? 1 : 0;
}

}  // namespace installer
