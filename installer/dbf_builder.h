/*
 * Assembles a whole dBASE III file in memory: a 32-byte header, one 32-byte descriptor per field,
 * the 0x0D end mark, the records and a closing 0x1A. Tests change the public fields, add records
 * with Add, and call Build. Three fields let a test damage the table on purpose: version,
 * field_type and extra_promised_records. With the two default fields the header is 32 + 64 + 1 =
 * 97 bytes and a record is 1 + 10 + 30 = 41 bytes.
 */
#pragma once
// Builds dBASE III table bytes for unit tests: a header, character fields
// and records, with knobs for the damage a table can carry.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace installer {

struct DbfBuilder {
  std::uint8_t version = 0x03;
  std::vector<std::pair<std::string, int>> fields = {{"BLPARM", 10}, {"BLVAL", 30}};
  char field_type = 'C';
  // Each record: deleted flag and the field values (padded here).
  std::vector<std::pair<bool, std::vector<std::string>>> records;
  // Added to the record count in the header but never written, so the header promises more records
  // than the file holds.
  int extra_promised_records = 0;

  // Returns the builder, so calls chain; a missing value becomes an all-blank field when the table
  // is built.
  DbfBuilder& Add(std::vector<std::string> values, bool deleted = false) {
    records.emplace_back(deleted, std::move(values));
    return *this;
  }

  std::string Build() const {
    std::size_t record_length = 1;
    for (const auto& f : fields) record_length += static_cast<std::size_t>(f.second);
    std::size_t header_length = 32 + 32 * fields.size() + 1;
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    // Bytes 1 to 3 are the last-update date, stored as year less 1900, month and day; tests that
    // compare against a changed table overwrite them.
    out[1] = 99;
    out[2] = 6;
    out[3] = 15;
    std::uint32_t count = static_cast<std::uint32_t>(records.size() + extra_promised_records);
    // The count is written low byte first, as the format stores every header word.
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(count >> (8 * i));
    out[8] = static_cast<char>(header_length & 0xFF);
    out[9] = static_cast<char>(header_length >> 8);
    out[10] = static_cast<char>(record_length & 0xFF);
    out[11] = static_cast<char>(record_length >> 8);
    for (const auto& [name, length] : fields) {
      std::string d(32, '\0');
      d.replace(0, name.size(), name);
      d[11] = field_type;
      // Only the low byte of the width is written here.
      d[16] = static_cast<char>(length);
      out += d;
    }
    out += '\x0D';
    for (const auto& [deleted, values] : records) {
      out += deleted ? '*' : ' ';
      for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : "";
        // Cuts a longer value to the field width, or pads a shorter one with blanks, so every
        // record is exactly record_length bytes.
        v.resize(static_cast<std::size_t>(fields[i].second), ' ');
        out += v;
      }
    }
    out += '\x1A';
    return out;
  }
};

}  // namespace installer
