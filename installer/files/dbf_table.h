#pragma once
// A dBASE III table (.DBF) opened for changing values in place. It reads the
// header, the field list and the records; it writes only the bytes of the
// values it is given and, when it is closed after a change, the header's
// last-update date. Every other byte of the file stays as it was.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/files/calendar.h"
#include "installer/files/dos_file_service.h"

namespace installer {

struct DbfField {
  std::string name;
  char type = 'C';
  std::size_t offset = 0;  // within the record, after the deletion flag
  std::size_t length = 0;
};

// One value of the table: a record (0-based, in record order, deleted ones
// included) and a field (an index into fields()).
struct DbfCell {
  std::size_t record = 0;
  std::size_t field = 0;
};

class DbfTable {
 public:
  enum class Failure {
    kNone,
    kOpen,          // the table file cannot be opened (dos_error says why)
    kBadHeader,     // no 32-byte header, a version other than 03h/83h, or fewer records than promised
    kBadFieldList,  // the field list is cut short, names an unknown type, or its widths
                    // do not add up to the record length
    kMemoOpen,      // an 83h table whose .DBT cannot be opened
  };
  struct Opened {
    std::unique_ptr<DbfTable> table;
    Failure failure = Failure::kNone;
    int dos_error = 0;
    std::string file_name;  // the DOS path concerned
  };

  // Opens dos_path for reading and writing, held exclusively.
  static Opened Open(DosFileService& files, const std::string& dos_path);
  // The memo file of a table: its path with the extension .DBT.
  static std::string MemoPath(const std::string& dos_path);

  const std::vector<DbfField>& fields() const { return fields_; }
  std::optional<std::size_t> FieldIndex(std::string_view name) const;
  std::size_t record_count() const { return record_count_; }
  // The field's bytes as stored (blank-padded).
  std::string Value(DbfCell cell) const;
  // Stores value padded with blanks or cut to the field's width, in place.
  // Returns the DOS error of a write that failed or fell short, else 0.
  int SetValue(DbfCell cell, std::string_view value);
  // After a change: stamps the last-update date and puts everything on the
  // disk. The table is closed afterwards whatever the result.
  int Close(const DosDate& today);

 private:
  DbfTable() = default;

  // The phases of Open, in order; each says what is wrong, or kNone.
  Failure ReadHeader();
  Failure ReadFieldList();
  Failure CheckLayout() const;
  Failure ReadRecords();

  std::unique_ptr<DosFile> file_;
  std::unique_ptr<DosFile> memo_;
  std::vector<DbfField> fields_;
  std::uint8_t version_ = 0;
  std::size_t header_length_ = 0;
  std::size_t record_length_ = 0;
  std::size_t record_count_ = 0;
  std::vector<std::uint8_t> records_;
  bool changed_ = false;
};

}  // namespace installer
