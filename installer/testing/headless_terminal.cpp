/*
 * Plays a test's key script through ReadKey, logging every wait's timeout and keeping the screen
 * last presented as each key is taken, so a test can look at screens from the middle of a run.
 */
#include "installer/testing/headless_terminal.h"

#include <cstdio>
#include <cstdlib>

namespace installer {

HeadlessTerminal::HeadlessTerminal(std::vector<Key> script, bool colour)
    : script_(std::move(script)), colour_(colour) {}

void HeadlessTerminal::Present(const Screen& screen) { presented_ = screen; }

std::optional<Key> HeadlessTerminal::ReadKey(std::optional<std::chrono::milliseconds> timeout) {
  timeouts_.push_back(timeout);
  if (next_ == script_.size()) {
    // A timed wait with the script used up gets no key, like a real time-out; its timeout is still
    // logged above.
    if (timeout) return std::nullopt;
    std::fprintf(stderr, "HeadlessTerminal: the key script ran out while the installer waits for a key\n");
    std::abort();
  }
  screens_at_keys_.push_back(presented_);
  return script_[next_++];
}

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Key::Char(c));
  return keys;
}

}  // namespace installer
