#pragma once
// Builds dBASE III table bytes for unit tests: a header, character fields
// and records, with knobs for the damage a table can carry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace installer {

struct DbfBuilder {
  struct Field {
    std::string name;
    int length = 0;
    char type = 0;  // 0: field_type
  };
  std::uint8_t version = 0x03;
  std::vector<Field> fields = {{"BLPARM", 10}, {"BLVAL", 30}};
  char field_type = 'C';
  // Added to the record length the header states (the fields keep theirs).
  int record_length_off_by = 0;
  // Each record: deleted flag and the field values (padded here).
  std::vector<std::pair<bool, std::vector<std::string>>> records;
  int extra_promised_records = 0;

  DbfBuilder& Add(std::vector<std::string> values, bool deleted = false) {
    records.emplace_back(deleted, std::move(values));
    return *this;
  }

  std::string Build() const {
    std::size_t record_length = 1;
    for (const auto& f : fields) record_length += static_cast<std::size_t>(f.length);
    std::size_t header_length = 32 + 32 * fields.size() + 1;
    std::string out(32, '\0');
    out[0] = static_cast<char>(version);
    out[1] = 99;
    out[2] = 6;
    out[3] = 15;
    std::uint32_t count = static_cast<std::uint32_t>(records.size() + extra_promised_records);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(count >> (8 * i));
    out[8] = static_cast<char>(header_length & 0xFF);
    out[9] = static_cast<char>(header_length >> 8);
    const std::size_t stated_length = record_length + static_cast<std::size_t>(record_length_off_by);
    out[10] = static_cast<char>(stated_length & 0xFF);
    out[11] = static_cast<char>(stated_length >> 8);
    for (const auto& f : fields) {
      std::string d(32, '\0');
      d.replace(0, f.name.size(), f.name);
      const char type = f.type != 0 ? f.type : field_type;
      d[11] = type;
      d[16] = static_cast<char>(f.length & 0xFF);
      // Character fields wider than 255 keep the high byte in the decimals.
      if (type == 'C') d[17] = static_cast<char>(f.length >> 8);
      out += d;
    }
    out += '\x0D';
    for (const auto& [deleted, values] : records) {
      out += deleted ? '*' : ' ';
      for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < values.size() ? values[i] : "";
        v.resize(static_cast<std::size_t>(fields[i].length), ' ');
        out += v;
      }
    }
    out += '\x1A';
    return out;
  }
};

}  // namespace installer
