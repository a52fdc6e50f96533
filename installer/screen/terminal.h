#pragma once
// The user's terminal as BLSETUP needs it: show the text screen, deliver
// keys, ring the bell, and give the terminal back at the end.
//
// Backends: NcursesTerminal (installer/host/ncurses_terminal.h) draws on the
// real terminal; HeadlessTerminal (installer/testing/headless_terminal.h)
// keeps the presented screens and plays a script of keys, for tests.

#include <chrono>
#include <optional>

#include "installer/screen/keys.h"
#include "installer/screen/screen.h"

namespace installer {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // False on a terminal without colours: the installer then uses its
  // monochrome attributes where it has any (the alert).
  virtual bool HasColour() const = 0;
  // Makes the terminal show `screen`, cursor included.
  virtual void Present(const Screen& screen) = 0;
  // Waits for the next key, blocking in the kernel; nullopt when `timeout`
  // ran out first. Without a timeout it returns only with a key.
  virtual std::optional<Key> ReadKey(std::optional<std::chrono::milliseconds> timeout) = 0;
  // The PC's beep.
  virtual void Beep() = 0;
  // Gives the terminal back to the shell with the last screen left visible
  // and the cursor after it. Safe to call more than once; Present must not
  // follow.
  virtual void Restore() = 0;
};

}  // namespace installer
