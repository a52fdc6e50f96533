#pragma once
// The probe's text on standard output, written as it goes.

#include <string_view>

#include "modemprobe/console.h"

namespace modemprobe {

class StdoutConsole final : public Console {
 public:
  // Write errors (a closed pipe, a full disk) are dropped: the probe never
  // reports an error and never stops for one.
  void Write(std::string_view text) override;
  // Only a terminal gets the escape; a file or a pipe keeps the bare text.
  void ShowCursor() override;
};

}  // namespace modemprobe
