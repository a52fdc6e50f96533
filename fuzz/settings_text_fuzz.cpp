// The settings text of a serial open, on any text. What it accepts lies in
// the ranges a UART can take, reads the same in either letter case, and is
// what its own canonical spelling gives back.

#include <algorithm>
#include <cctype>
#include <string>

#include "fuzz/fuzz_check.h"
#include "modemprobe/settings_text.h"

namespace {

// Equal when the port and all four line fields match; used by both the case check and the round
// trip.
bool Same(const modemprobe::PortSettings& a, const modemprobe::PortSettings& b) {
  return a.port == b.port && a.line.speed_bps == b.line.speed_bps && a.line.parity == b.line.parity &&
         a.line.data_bits == b.line.data_bits && a.line.stop_bits == b.line.stop_bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // nullopt means the text is refused.
  const auto parsed = modemprobe::ParseSettingsText(text);

  std::string lower = text;
  // The lambda takes unsigned char, so bytes above 127 reach std::tolower as non-negative values,
  // as it requires.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto parsed_lower = modemprobe::ParseSettingsText(lower);
  // Either both parses are refused, or both succeed with the same settings. Same runs only when
  // parsed holds a value, and the first test then makes sure parsed_lower holds one too.
  fuzz::Require(parsed.has_value() == parsed_lower.has_value() && (!parsed || Same(*parsed, *parsed_lower)),
                "letters read the same in either case");
  if (!parsed) return 0;

  const modemprobe::PortSettings& s = *parsed;
  fuzz::Require(s.port >= 1 && s.port <= 4, "a port from COM1 to COM4");
  fuzz::Require(s.line.speed_bps > 0, "a speed above zero");
  fuzz::Require(std::string_view("NEOMS").find(s.line.parity) != std::string_view::npos, "a parity letter");
  fuzz::Require(s.line.data_bits >= 5 && s.line.data_bits <= 8, "5 to 8 data bits");
  fuzz::Require(s.line.stop_bits >= 1 && s.line.stop_bits <= 2, "1 or 2 stop bits");

  // For example, port 2, 9600 bps, parity 'E', 7 data bits and 1 stop bit give "COM2:9600,E,7,1".
  const std::string canonical = "COM" + std::to_string(s.port) + ":" + std::to_string(s.line.speed_bps) + "," +
                                s.line.parity + "," + std::to_string(s.line.data_bits) + "," +
                                std::to_string(s.line.stop_bits);
  const auto again = modemprobe::ParseSettingsText(canonical);
  fuzz::Require(again && Same(*again, s), "the canonical spelling gives the same settings");
  return 0;
}
