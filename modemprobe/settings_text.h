#pragma once
// The settings text of a serial open: "COM", the port digit and a colon,
// then speed, parity letter, data bits and stop bits separated by commas.

#include <optional>
#include <string_view>

#include "modemprobe/serial_port.h"

namespace modemprobe {

struct PortSettings {
  int port = 0;  // 1 to 4
  LineSettings line;
};

// Letters may be of either case. Anything else than the four fields, or a
// value out of range, gives nothing.
std::optional<PortSettings> ParseSettingsText(std::string_view text);

}  // namespace modemprobe
