#include "modemprobe/host/stdout_console.h"

#include <unistd.h>

#include <cerrno>

namespace modemprobe {

void StdoutConsole::Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void StdoutConsole::ShowCursor() {
  // DECTCEM: shows the cursor without touching its position or shape.
  if (::isatty(STDOUT_FILENO)) Write("\x1b[?25h");
}

}  // namespace modemprobe
