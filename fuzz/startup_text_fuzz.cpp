// The start-up file change on any C:\AUTOEXEC.BAT, on a disk that may fill
// up. The first byte sets the free space (0: unlimited; else that many
// hundred bytes); the rest is the file. Afterwards the file is either the old
// one, byte for byte, or the old text (without its end-of-file mark) with the
// package's lines and one end-of-file mark appended, and the result says
// which.

#include <string>

#include "fuzz/fuzz_check.h"
#include "installer/files/startup_file.h"
#include "installer/testing/fake_dos_file_service.h"

namespace {

using namespace installer;

class DefaultingSink final : public ErrorSink {
 public:
  Recovery Raise(const ErrorInfo&) override { return Recovery::kDefault; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string old_file(reinterpret_cast<const char*>(data + 1), size - 1);

  FakeDosFileService files;
  files.AddFile(kStartupFile, old_file);
  if (data[0] != 0) files.disk_free = std::size_t{data[0]} * 100;
  DefaultingSink sink;

  const TextRead read = ReadTextFile(files, kStartupFile);
  fuzz::Require(read.readable, "a file that is there is read");
  fuzz::Require(read.text.size() <= kTextLimit, "the text stays within the limit");
  fuzz::Require(old_file.compare(0, read.text.size(), read.text) == 0, "the text is the file's beginning");

  const std::size_t already = FindPackageName(read.text);
  if (already != 0) {
    std::string found = read.text.substr(already - 1, 6);
    for (char& c : found) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    fuzz::Require(found == "BLARON", "the package's name is where it is said to be");
  }

  const int udok = ModifyStartupText(files, sink, read.text);
  const std::string after = files.Content(kStartupFile).value_or("<gone>");
  const std::string new_file = read.text + std::string(kNewLine) + kEndOfFile;
  if (udok == 1) {
    fuzz::Require(after == new_file, "a written file holds the old text and the package's lines");
  } else {
    fuzz::Require(udok == 0, "the result is 1 or 0");
    fuzz::Require(after == old_file, "a failed change leaves the old file whole");
  }
  const auto backup = files.Content(kStartupBackup);
  fuzz::Require(!backup || old_file.compare(0, backup->size(), *backup) == 0,
                "the backup is the old file or a part of its beginning");
  return 0;
}
