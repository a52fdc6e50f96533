/*
 * Parses the text forms in which a tty's owner shows up: UUCP lock file names and contents, sysfs
 * device numbers, and the tty_nr field of /proc stat text. Every parser trims or splits with the
 * same blank set and reads numbers through WholeNumber. Anything malformed comes back as nullopt
 * rather than as an error.
 */
#include "modemprobe/port_in_use.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace modemprobe {
namespace {

constexpr std::string_view kDevFolder = "/dev/";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts only text that from_chars consumes completely. Empty text, a leading '+' or blank,
// trailing junk and out-of-range values all give nullopt; for an unsigned Number a leading '-' is
// rejected too.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> UucpLockNames(std::string_view device_path) {
  const size_t last_slash = device_path.rfind('/');
  const std::string last(last_slash == std::string_view::npos ? device_path : device_path.substr(last_slash + 1));
  // Example: "/dev/pts/7" gives below "pts/7" and the names "pts_7", "pts:7", "7", while
  // "/srv/ports/com1" returns here with "com1".
  if (!device_path.starts_with(kDevFolder)) return {last};
  std::string below(device_path.substr(kDevFolder.size()));
  if (below.find('/') == std::string::npos) return {below};
  std::string underscores = below;
  std::replace(underscores.begin(), underscores.end(), '/', '_');
  std::string colons = below;
  std::replace(colons.begin(), colons.end(), '/', ':');
  return {underscores, colons, last};
}

std::string UucpLockText(long pid) {
  char text[32];
  // Right-aligns the number in ten columns, so 4242 becomes six spaces, "4242", then a line feed.
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

std::optional<long> UucpLockOwner(std::string_view text) {
  const auto pid = WholeNumber<long>(Trim(text));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

std::optional<DeviceNumbers> ParseDeviceNumbers(std::string_view text) {
  text = Trim(text);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = WholeNumber<unsigned>(text.substr(0, colon));
  const auto minor = WholeNumber<unsigned>(text.substr(colon + 1));
  if (!major || !minor) return std::nullopt;
  return DeviceNumbers{*major, *minor};
}

std::optional<DeviceNumbers> ControllingTerminalFromStat(std::string_view text) {
  // The command name in parentheses may hold blanks and parentheses itself;
  // the fields after the last ")" are state, ppid, pgrp, session, tty_nr.
  const size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> fields = Words(text.substr(close + 1));
  if (fields.size() < 5) return std::nullopt;
  const auto tty_nr = WholeNumber<long>(fields[4]);
  // A tty_nr of 0 means the process has no controlling terminal.
  if (!tty_nr || *tty_nr <= 0) return std::nullopt;
  // Splits the packed number: the major comes from bits 8-19, and the minor from bits 0-7 plus
  // bits 20-31. Example: 1049600 (0x100400) gives major 4 and minor 0x00 | 0x100 = 256.
  const auto bits = static_cast<unsigned long>(*tty_nr);
  return DeviceNumbers{static_cast<unsigned>((bits >> 8) & 0xfff),
                       static_cast<unsigned>((bits & 0xff) | ((bits >> 12) & 0xfff00))};
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace modemprobe
