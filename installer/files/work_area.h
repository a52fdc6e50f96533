#pragma once
// The installer's access to its configuration table: open it held
// exclusively, find a record by its parameter name, replace the value, close.
// Errors the installer does not handle itself go to the alert with the
// options each step allows; a table that could not be opened stays closed,
// and every search of a closed table reports "Workarea not in use" twice and
// finds nothing.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/files/calendar.h"
#include "installer/files/dbf_table.h"
#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"

namespace installer {

// Names of the table steps as they show in the alert and the call trace.
inline constexpr const char* kUseBuiltIn = "DBUSEAREA";
inline constexpr const char* kLocateBuiltIn = "__DBLOCATE";
inline constexpr const char* kGoTopBuiltIn = "DBGOTOP";
inline constexpr const char* kSearchConditionLevel = "(b)BLSETUP";

class WorkArea {
 public:
  WorkArea(DosFileService& files, Calendar& calendar, ErrorSink& sink)
      : files_(files), calendar_(calendar), sink_(sink) {}
  ~WorkArea() { CloseAll(); }
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  void Use(const std::string& dos_path);
  bool IsOpen() const { return table_ != nullptr; }
  // Goes from the first record in record order, deleted ones included, to the
  // first whose BLPARM without surrounding blanks begins with key.
  bool Locate(std::string_view key);
  // Sets BLVAL of the record the last Locate found.
  void ReplaceValue(std::string_view value);
  // Writes every change to the disk and closes the table.
  void CloseAll();

 private:
  // The field's index; a table without it goes to the alert until the user quits.
  std::optional<std::size_t> FieldOf(std::string_view name, std::vector<std::string> built_ins);

  DosFileService& files_;
  Calendar& calendar_;
  ErrorSink& sink_;
  std::unique_ptr<DbfTable> table_;
  std::string path_;
  std::optional<std::size_t> found_;
};

}  // namespace installer
