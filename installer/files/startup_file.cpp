#include "installer/files/startup_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "installer/files/file_copy.h"

namespace installer {

TextRead ReadTextFile(DosFileService& files, const std::string& dos_path) {
  TextRead result;
  DosOpen opened = files.Open(dos_path, OpenMode::kRead, Sharing::kShared);
  if (!opened.ok()) {
    result.generic_code = GenericCode::kOpenError;
    result.dos_error = opened.status().code;
    return result;
  }
  // Read to the end rather than trust a size: a size that could not be
  // found must not make an empty text of a whole file. Two bytes past the
  // limit tell whether the file ended within the limit's last byte, where a
  // final mark may be dropped.
  std::vector<std::uint8_t> bytes(kTextLimit + 2);
  DosIo io = (*opened)->ReadAt(0, bytes);
  if (io.dos_error != 0) {
    result.generic_code = GenericCode::kReadError;
    result.dos_error = io.dos_error;
    return result;
  }
  bytes.resize(io.count);
  const bool whole = io.count <= kTextLimit + 1;
  if (whole && !bytes.empty() && bytes.back() == kEndOfFile) bytes.pop_back();
  if (bytes.size() > kTextLimit) bytes.resize(kTextLimit);
  result.readable = true;
  result.text.assign(bytes.begin(), bytes.end());
  return result;
}

TextRead ReadTextFileForStep(DosFileService& files, ErrorSink& sink, const std::string& dos_path) {
  for (;;) {
    TextRead read = ReadTextFile(files, dos_path);
    if (read.readable) return read;
    ErrorInfo e;
    e.genericCode = read.generic_code;
    e.dosError = read.dos_error;
    e.retryAllowed = true;
    e.defaultAllowed = true;
    e.serviceCode = read.generic_code == GenericCode::kOpenError ? 2012 : 2011;
    e.serviceName = "BASE";
    e.fileName = dos_path;
    if (sink.Raise(e) == Recovery::kDefault) return read;
  }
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
    ErrorInfo e;
    e.genericCode = GenericCode::kStringOverflow;
    e.serviceCode = 1209;
    e.serviceName = "BASE";
    e.operation = '+';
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
