/*
 * Turns a serial settings text such as "COM1:1200,N,8,1" into a PortSettings, or nothing. The
 * prefix and port digit are checked first. The rest is split at commas into exactly four fields,
 * and each field is checked against its range.
 */
#include "modemprobe/settings_text.h"

#include <cctype>
#include <string>
#include <vector>

namespace modemprobe {
namespace {

// Accepts only plain decimal digits, so a sign, a space or letters fail. The seven-digit cap keeps
// value * 10 within int, since 9,999,999 fits. Both min and max are allowed.
std::optional<int> Number(std::string_view field, int min, int max) {
  if (field.empty() || field.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::optional<PortSettings> ParseSettingsText(std::string_view text) {
  // Requiring the colon at index 4 leaves room for one port digit only, so "COM10:..." fails
  // there.
  if (text.size() < 5 || Upper(text[0]) != 'C' || Upper(text[1]) != 'O' || Upper(text[2]) != 'M' || text[4] != ':') {
    return std::nullopt;
  }
  PortSettings settings;
  const auto port = Number(text.substr(3, 1), 1, 4);
  if (!port) return std::nullopt;
  settings.port = *port;

  std::vector<std::string_view> fields;
  std::string_view rest = text.substr(5);
  // A trailing comma leaves an empty fifth field, so "COM1:1200,N,8,1," gives five fields and is
  // refused.
  for (;;) {
    const size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (fields.size() != 4) return std::nullopt;

  const auto speed = Number(fields[0], 1, 4000000);
  // A parity field that is not one character becomes '?', which "NEOMS" does not contain, so "NN"
  // and " N" fail.
  const char parity = fields[1].size() == 1 ? Upper(fields[1][0]) : '?';
  const auto data_bits = Number(fields[2], 5, 8);
  const auto stop_bits = Number(fields[3], 1, 2);
  if (!speed || std::string_view("NEOMS").find(parity) == std::string_view::npos || !data_bits || !stop_bits) {
    return std::nullopt;
  }
  settings.line = LineSettings{*speed, parity, *data_bits, *stop_bits};
  return settings;
}

}  // namespace modemprobe
