// The configuration update on any BLARON.CFG: open the table over the fake
// file service, find each record of the defaults dialogue's answers, replace
// its value, close. The first byte picks the answers (paging on or off); the
// rest is the table file. Whatever the file holds, its size stays, and only
// BLVAL bytes (each then holding one of the values written) and the
// last-update date change; a table that does not open is not touched.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "installer/files/config_update.h"
#include "installer/files/install_plan.h"
#include "installer/files/work_area.h"
#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/fixed_calendar.h"

namespace {

using namespace installer;

class DefaultingSink final : public ErrorSink {
 public:
  Recovery Raise(const ErrorInfo&) override { return Recovery::kDefault; }
};

// Where BLVAL sits in each record, read from the header independently of
// the table code: the first field descriptor of that name, any letter case.
struct ValueField {
  bool found = false;
  std::size_t offset = 0;  // within the record, after the deletion flag
  std::size_t length = 0;
};

std::size_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::size_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

ValueField FindValueField(const std::string& table) {
  ValueField field;
  if (table.size() < 32) return field;
  const std::size_t header_length = Le16(table, 8);
  std::size_t offset = 0;
  for (std::size_t at = 32; at + 32 <= std::min(header_length, table.size()); at += 32) {
    if (table[at] == '\x0D') break;
    std::string name(table.data() + at, strnlen(table.data() + at, 11));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::size_t length = static_cast<std::uint8_t>(table[at + 16]);
    if (name == "BLVAL") return {true, offset, length};
    offset += length;
  }
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string before(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool paging = (data[0] & 1) != 0;
  InstallerVariables answers;
  answers.PAGFUNIN = paging ? "Y" : "N";
  answers.PREIN = "9,";
  answers.ECNAMEIN = "A CONTACT NAME LONGER THAN ANY FIELD OF THIRTY";
  answers.ECPAGEIN = "5551234";
  const std::vector<ConfigWrite> writes = ConfigWrites(answers);
  const DosDate today{2026, 12, 12};

  FakeDosFileService files;
  files.AddDirectory(kInstallDir);
  files.AddFile(kConfigTable, before);
  files.AddFile(DbfTable::MemoPath(kConfigTable), "");
  FixedCalendar calendar(today);
  DefaultingSink sink;
  bool opened = false;
  {
    WorkArea table(files, calendar, sink);
    table.Use(kConfigTable);
    opened = table.IsOpen();
    ApplyConfigWrites(table, writes);
    table.CloseAll();
  }
  const std::string after = files.Content(kConfigTable).value_or("");

  fuzz::Require(after.size() == before.size(), "the table keeps its size");
  if (!opened) {
    fuzz::Require(after == before, "a table that does not open is not touched");
    return 0;
  }
  if (after == before) return 0;

  fuzz::Require(after[1] == 126 && after[2] == 12 && after[3] == 12, "a changed table carries today's date");
  const ValueField value = FindValueField(before);
  fuzz::Require(value.found, "only a table with BLVAL is changed");
  const std::size_t header_length = Le16(before, 8);
  const std::size_t record_length = Le16(before, 10);
  std::vector<bool> allowed(before.size(), false);
  for (std::size_t at = 1; at <= 3; ++at) allowed[at] = true;
  const std::size_t record_count = Le16(before, 4) | Le16(before, 6) << 16;
  for (std::size_t record = 0; record < record_count; ++record) {
    const std::size_t start = header_length + record * record_length + 1 + value.offset;
    fuzz::Require(start + value.length <= before.size(), "the records of an open table are in the file");
    const std::string field = after.substr(start, value.length);
    if (field != before.substr(start, value.length)) {
      const bool written = std::any_of(writes.begin(), writes.end(), [&](const ConfigWrite& w) {
        std::string stored = w.value.substr(0, value.length);
        stored.resize(value.length, ' ');
        return field == stored;
      });
      fuzz::Require(written, "a changed BLVAL holds a value that was written");
    }
    for (std::size_t i = 0; i < value.length; ++i) allowed[start + i] = true;
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    fuzz::Require(allowed[i] || after[i] == before[i], "only BLVAL bytes and the date change");
  }
  return 0;
}
