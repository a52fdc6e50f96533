#pragma once
// QUORIX's plain-text screen: the probe's lines as they go out, and the text
// cursor it shows again at the end. StdoutConsole implements it on standard
// output; unit tests collect the text.

#include <string_view>

namespace modemprobe {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // Makes the text cursor visible, leaving its position and shape alone.
  virtual void ShowCursor() = 0;
};

}  // namespace modemprobe
