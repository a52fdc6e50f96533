#pragma once
// A Terminal without a terminal, for tests: it plays a script of keys and
// keeps the screen as it was presented each time a key was asked for, so a
// test can look at a box that is gone by the end (the alert's).

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "installer/screen/keys.h"
#include "installer/screen/screen.h"
#include "installer/screen/terminal.h"

namespace installer {

class HeadlessTerminal final : public Terminal {
 public:
  explicit HeadlessTerminal(std::vector<Key> script, bool colour = true);

  bool HasColour() const override { return colour_; }
  void Present(const Screen& screen) override;
  // Plays the next scripted key. A timed wait with the script used up times
  // out; an untimed one is a fault of the test and aborts it.
  std::optional<Key> ReadKey(std::optional<std::chrono::milliseconds> timeout) override;
  void Beep() override { ++beeps_; }
  void Restore() override { ++restores_; }

  // The presented screen at the moment key number `n` (0-based) was read.
  const Screen& ScreenAtKey(size_t n) const { return screens_at_keys_.at(n); }
  const Screen& presented() const { return presented_; }
  size_t keys_left() const { return script_.size() - next_; }
  std::vector<std::optional<std::chrono::milliseconds>> timeouts() const { return timeouts_; }
  int beeps() const { return beeps_; }
  int restores() const { return restores_; }

 private:
  std::vector<Key> script_;
  size_t next_ = 0;
  bool colour_;
  Screen presented_;
  std::vector<Screen> screens_at_keys_;
  std::vector<std::optional<std::chrono::milliseconds>> timeouts_;
  int beeps_ = 0;
  int restores_ = 0;
};

// Keys for a script: "y" -> 'y'; Enter and the like through Key::Of.
std::vector<Key> Typed(std::string_view text);

}  // namespace installer
