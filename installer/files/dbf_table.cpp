/*
 * Opens a dBASE table exclusively and checks it in four phases, header, field list, layout and
 * records, each using what the phase before it set, stopping at the first failure. A table of
 * version 83h also has its .DBT memo file opened, which is only held open here. All record bytes
 * live in records_: Value reads from memory, and SetValue updates memory and writes just that
 * cell's bytes to disk. Close stamps the date if anything changed, flushes, and releases both
 * files.
 */
#include "installer/files/dbf_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hostio/dos_name.h"

namespace installer {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kDescriptorBytes = 32;
constexpr std::uint8_t kVersionPlain = 0x03;
constexpr std::uint8_t kVersionWithMemo = 0x83;
constexpr std::uint8_t kFieldListEnd = 0x0D;

// Offsets within the file header and a field descriptor.
constexpr std::size_t kDateAt = 1;
constexpr std::size_t kRecordCountAt = 4;
constexpr std::size_t kHeaderLengthAt = 8;
constexpr std::size_t kRecordLengthAt = 10;
constexpr std::size_t kNameBytes = 11;
constexpr std::size_t kTypeAt = 11;
constexpr std::size_t kLengthAt = 16;
constexpr std::size_t kDecimalsAt = 17;

// Header words are little-endian on disk whatever the host's byte order; bytes 37h 01h give 0x137
// = 311.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

// A dot counts as the extension only when it comes after the last separator: C:\DBFPY.DBF gives
// C:\DBFPY.DBT, while C:\DIR.X\T gives C:\DIR.X\T.DBT.
std::string DbfTable::MemoPath(const std::string& dos_path) {
  auto slash = dos_path.find_last_of("\\/:");
  auto dot = dos_path.rfind('.');
  std::string stem =
      (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dos_path.substr(0, dot) : dos_path;
  return stem + ".DBT";
}

DbfTable::Opened DbfTable::Open(DosFileService& files, const std::string& dos_path) {
  Opened result;
  DosOpen opened = files.Open(dos_path, OpenMode::kReadWrite, Sharing::kExclusive);
  if (!opened.ok()) {
    result.failure = Failure::kOpen;
    result.dos_error = opened.status().code;
    result.file_name = dos_path;
    return result;
  }

  // The constructor is private, so std::make_unique cannot reach it and plain new is used.
  std::unique_ptr<DbfTable> table(new DbfTable());
  table->file_ = std::move(*opened);
  Failure failure = table->ReadHeader();
  if (failure == Failure::kNone) failure = table->ReadFieldList();
  if (failure == Failure::kNone) failure = table->CheckLayout();
  if (failure == Failure::kNone) failure = table->ReadRecords();
  // On failure the half-read table goes out of scope with its file handle, and no table is
  // returned.
  if (failure != Failure::kNone) {
    result.failure = failure;
    // A damaged header names the table; a damaged field list names nothing.
    if (failure == Failure::kBadHeader) result.file_name = dos_path;
    return result;
  }

  // The memo file is tried only after the table itself has passed every check.
  if (table->version_ == kVersionWithMemo) {
    std::string memo_path = MemoPath(dos_path);
    DosOpen memo = files.Open(memo_path, OpenMode::kReadWrite, Sharing::kExclusive);
    if (!memo.ok()) {
      result.failure = Failure::kMemoOpen;
      result.dos_error = memo.status().code;
      result.file_name = memo_path;
      return result;
    }
    table->memo_ = std::move(*memo);
  }
  result.table = std::move(table);
  return result;
}

DbfTable::Failure DbfTable::ReadHeader() {
  std::array<std::uint8_t, kHeaderBytes> header{};
  // A file shorter than 32 bytes cannot supply a header.
  if (file_->ReadAt(0, header).count != header.size()) return Failure::kBadHeader;
  version_ = header[0];
  if (version_ != kVersionPlain && version_ != kVersionWithMemo) return Failure::kBadHeader;
  record_count_ = Le32(&header[kRecordCountAt]);
  header_length_ = Le16(&header[kHeaderLengthAt]);
  record_length_ = Le16(&header[kRecordLengthAt]);
  return Failure::kNone;
}

DbfTable::Failure DbfTable::ReadFieldList() {
  // Integer division drops the single end-mark byte: a 97-byte header gives (97 − 32) / 32 = 2
  // descriptors.
  std::size_t descriptors = header_length_ > kHeaderBytes ? (header_length_ - kHeaderBytes) / kDescriptorBytes : 0;
  std::size_t field_offset = 0;
  for (std::size_t i = 0; i < descriptors; ++i) {
    std::array<std::uint8_t, kDescriptorBytes> d{};
    std::uint64_t at = kHeaderBytes + i * kDescriptorBytes;
    DosIo got = file_->ReadAt(at, d);
    // The end mark is checked before the length, so a 0x0D in a short last read ends the list
    // rather than failing it.
    if (got.count >= 1 && d[0] == kFieldListEnd) break;
    if (got.count != d.size()) return Failure::kBadFieldList;
    DbfField field;
    const char* name = reinterpret_cast<const char*>(d.data());
    // A name fills up to 11 bytes and is padded with NULs; strnlen stops at 11 when no NUL is
    // present.
    field.name.assign(name, strnlen(name, kNameBytes));
    field.type = static_cast<char>(d[kTypeAt]);
    if (std::string_view("CDLMN").find(field.type) == std::string_view::npos) return Failure::kBadFieldList;
    field.length = d[kLengthAt];
    // A character field has no decimals: xBase tools keep the high byte of a
    // width above 255 there, and the tools that read tables take it so.
    if (field.type == 'C') field.length |= std::size_t(d[kDecimalsAt]) << 8;
    // Offsets build up in descriptor order: a 10-wide first field puts the second at offset 10.
    field.offset = field_offset;
    field_offset += field.length;
    fields_.push_back(std::move(field));
  }
  return Failure::kNone;
}

DbfTable::Failure DbfTable::CheckLayout() const {
  // A record is the deletion flag and the fields, nothing more: widths that
  // add up to anything else mean a field list that cannot be laid out, and
  // every value written by it would land in the wrong place.
  if (fields_.empty() || 1 + fields_.back().offset + fields_.back().length != record_length_) {
    return Failure::kBadFieldList;
  }
  return Failure::kNone;
}

DbfTable::Failure DbfTable::ReadRecords() {
  // A header that promises more records than the file holds is damage, not
  // something to read past.
  std::uint64_t data_end = std::uint64_t(header_length_) + std::uint64_t(record_count_) * record_length_;
  // The product is taken in 64 bits so that a huge promised count cannot wrap around: 97 + 2 × 311
  // = 719 bytes must fit in the file.
  if (data_end > file_->Size() || (record_count_ > 0 && record_length_ == 0)) return Failure::kBadHeader;
  // Only the data area is loaded; the trailing 0x1A after it is neither read nor rewritten.
  records_.resize(record_count_ * record_length_);
  if (file_->ReadAt(header_length_, records_).count != records_.size()) return Failure::kBadHeader;
  return Failure::kNone;
}

std::optional<std::size_t> DbfTable::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (hostio::SameIgnoringCase(fields_[i].name, name)) return i;
  }
  return std::nullopt;
}

std::string DbfTable::Value(DbfCell cell) const {
  const DbfField& f = fields_.at(cell.field);
  // Plus 1 skips the deletion flag: record 1, field 1 of a 311-byte record at offset 10 starts at
  // 311 + 1 + 10 = 322.
  auto begin = records_.begin() + static_cast<std::ptrdiff_t>(cell.record * record_length_ + 1 + f.offset);
  return std::string(begin, begin + static_cast<std::ptrdiff_t>(f.length));
}

int DbfTable::SetValue(DbfCell cell, std::string_view value) {
  const DbfField& f = fields_.at(cell.field);
  // The value is cut to the width and then padded: "NEW" in a 10-wide field is stored as "NEW"
  // followed by seven blanks.
  std::string stored(value.substr(0, f.length));
  stored.resize(f.length, ' ');
  std::size_t at = cell.record * record_length_ + 1 + f.offset;
  std::copy(stored.begin(), stored.end(), records_.begin() + static_cast<std::ptrdiff_t>(at));
  // Set before the disk write, so Close stamps the date even when the write fails.
  changed_ = true;
  auto bytes = std::span(records_).subspan(at, f.length);
  DosIo io = file_->WriteAt(header_length_ + at, bytes);
  // A short write that reports no DOS error is treated as a full disk.
  if (io.count != bytes.size()) return io.dos_error != 0 ? io.dos_error : dos_error::kDiskFull;
  return 0;
}

int DbfTable::Close(const DosDate& today) {
  int error = 0;
  if (changed_) {
    // The year is stored less 1900 and held to one byte: 2026 is stored as 126.
    std::array<std::uint8_t, 3> date = {static_cast<std::uint8_t>(std::clamp(today.year - 1900, 0, 255)),
                                        static_cast<std::uint8_t>(today.month), static_cast<std::uint8_t>(today.day)};
    DosIo io = file_->WriteAt(kDateAt, date);
    if (io.count != date.size()) error = io.dos_error != 0 ? io.dos_error : dos_error::kDiskFull;
    // The first error is kept: a flush failure is reported only when the date write succeeded.
    if (int e = file_->Flush(); e != 0 && error == 0) error = e;
    changed_ = false;
  }
  // Both files are released whatever the result, so the table cannot be used after Close.
  file_.reset();
  memo_.reset();
  return error;
}

}  // namespace installer
