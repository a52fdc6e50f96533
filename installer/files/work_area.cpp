/*
 * Keeps one open table for the configuration update and reports each failure through the error
 * sink. Use opens a table and rejects one whose BLPARM or BLVAL field cannot hold data. Locate
 * remembers the first record whose trimmed BLPARM begins with a key. ReplaceValue writes BLVAL of
 * that record and does nothing without one, so Locate must come first. CloseAll closes with
 * today's date and forgets both.
 */
#include "installer/files/work_area.h"

#include "installer/files/dos_text.h"

namespace installer {
namespace {

// What failed in a table step, numbered within the table service.
using TableFailure = ServiceFailure;
constexpr TableFailure kTableOpen{GenericCode::kOpenError, 1001};
constexpr TableFailure kMemoOpen{GenericCode::kOpenError, 1002};
constexpr TableFailure kTableWrite{GenericCode::kWriteError, 1011};
constexpr TableFailure kTableDamaged{GenericCode::kCorruptionDetected, 1012};

// Every table failure carries the table service's name and offers kUseBuiltIn. Callers decide
// Retry and Default.
ErrorInfo TableError(TableFailure failure, int dos_error, std::string file_name) {
  ErrorInfo e;
  e.genericCode = failure.generic;
  e.dosError = dos_error;
  e.serviceCode = failure.service_code;
  e.serviceName = kTableServiceName;
  e.fileName = std::move(file_name);
  e.built_ins = {kUseBuiltIn};
  return e;
}

// BLPARM and BLVAL are what the installer reads and writes: when they are
// there but cannot hold a name or a value, the table is damaged, and
// writing into it would put the values where the monitoring program does not
// look for them.
bool FieldsUnfit(const DbfTable& table) {
  const auto& fields = table.fields();
  if (auto parm = table.FieldIndex("BLPARM"); parm && fields[*parm].length == 0) return true;
  if (auto val = table.FieldIndex("BLVAL"); val && (fields[*val].length == 0 || fields[*val].type != 'C')) return true;
  return false;
}

}  // namespace

void WorkArea::Use(const std::string& dos_path) {
  // What was open is closed first, so a failed open leaves no table in use.
  CloseAll();
  for (;;) {
    DbfTable::Opened opened = DbfTable::Open(files_, dos_path);
    // Unfit fields become a kBadFieldList failure with no file name, reported as damaged with DOS
    // error 0, like a bad header.
    if (opened.table && FieldsUnfit(*opened.table)) {
      opened.table.reset();
      opened.failure = DbfTable::Failure::kBadFieldList;
      opened.file_name.clear();
    }
    if (opened.table) {
      table_ = std::move(opened.table);
      path_ = dos_path;
      return;
    }
    ErrorInfo e;
    switch (opened.failure) {
      case DbfTable::Failure::kOpen:
        e = TableError(kTableOpen, opened.dos_error, opened.file_name);
        // Open failures may be retried or defaulted. A damaged table offers neither.
        e.retryAllowed = e.defaultAllowed = true;
        break;
      case DbfTable::Failure::kMemoOpen:
        e = TableError(kMemoOpen, opened.dos_error, opened.file_name);
        e.retryAllowed = e.defaultAllowed = true;
        break;
      case DbfTable::Failure::kBadHeader:
      case DbfTable::Failure::kBadFieldList:
      case DbfTable::Failure::kNone: e = TableError(kTableDamaged, 0, opened.file_name); break;
    }
    // Only Retry opens again; anything else leaves the table closed.
    if (sink_.Raise(e) != Recovery::kRetry) return;
  }
}

std::optional<std::size_t> WorkArea::FieldOf(std::string_view name, std::vector<std::string> built_ins) {
  for (;;) {
    if (auto index = table_->FieldIndex(name)) return index;
    ErrorInfo e;
    e.genericCode = GenericCode::kVariableDoesNotExist;
    e.retryAllowed = true;
    e.serviceCode = 1003;
    e.serviceName = "BASE";
    e.operation = std::string(name);
    e.built_ins = built_ins;
    if (sink_.Raise(e) != Recovery::kRetry) return std::nullopt;
  }
}

bool WorkArea::Locate(std::string_view key) {
  found_.reset();
  if (!table_) {
    // Without a table, two alerts are raised, one for the locate and one for the go-top step.
    for (const char* step : {kLocateBuiltIn, kGoTopBuiltIn}) {
      ErrorInfo e;
      e.genericCode = GenericCode::kWorkareaNotInUse;
      e.defaultAllowed = true;
      e.serviceCode = 2001;
      e.serviceName = "DBCMD";
      e.operation = step;
      e.built_ins = {step};
      sink_.Raise(e);
    }
    return false;
  }
  std::optional<std::size_t> parm = FieldOf("BLPARM", {kSearchConditionLevel, kLocateBuiltIn});
  if (!parm) return false;
  for (std::size_t r = 0; r < table_->record_count(); ++r) {
    std::string value = table_->Value({.record = r, .field = *parm});
    // The test is a prefix test, so a key also matches a longer name that begins with it. The
    // first such record in record order wins.
    if (TrimBlanks(value).starts_with(key)) {
      found_ = r;
      return true;
    }
  }
  return false;
}

void WorkArea::ReplaceValue(std::string_view value) {
  if (!table_ || !found_) return;
  std::optional<std::size_t> val = FieldOf("BLVAL", {});
  if (!val) return;
  // SetValue returns a DOS error, 0 on success. Each failure names the table's path, and only
  // Retry writes again.
  while (int dos = table_->SetValue({.record = *found_, .field = *val}, value)) {
    ErrorInfo e = TableError(kTableWrite, dos, path_);
    e.retryAllowed = e.defaultAllowed = true;
    e.built_ins.clear();
    if (sink_.Raise(e) != Recovery::kRetry) return;
  }
}

void WorkArea::CloseAll() {
  found_.reset();
  if (!table_) return;
  if (int dos = table_->Close(calendar_.Today()); dos != 0) {
    // The table is closed either way: a retry has nothing left to write.
    ErrorInfo e = TableError(kTableWrite, dos, path_);
    e.defaultAllowed = true;
    e.built_ins = {"DBCLOSEALL"};
    sink_.Raise(e);
  }
  // The table is dropped even after a failed close, so the work area always ends empty.
  table_.reset();
}

}  // namespace installer
