#pragma once
// The real terminal, drawn with ncursesw. This file and its .cpp are the
// only ones that touch curses, termios and signals.
//
// The 80x25 screen sits at the top left of a terminal of at least that size;
// code page 437 bytes become their Unicode characters (line drawing through
// the alternate character set where the locale is not UTF-8); the PC's 16
// colours with bright and blink, or the monochrome look on a terminal
// without colours. Curses works on the terminal's alternate screen; Restore
// draws the last screen again, with the same characters, on the normal one,
// so that what the installer leaves there stays visible above the shell
// prompt, as on DOS. Flow control is off while the installer runs (Ctrl-S
// and Ctrl-Q are keys). The terminal is given back on every way out:
// Restore, Ctrl-C, Ctrl-\, SIGTERM, SIGHUP (these four leave the alternate
// screen without the repaint). A signal ignored when BLSETUP started (nohup,
// trap '' in a script) stays ignored; a terminal that goes away ends the run
// all the same.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostio/result.h"
#include "hostio/status.h"
#include "installer/screen/keys.h"
#include "installer/screen/screen.h"
#include "installer/screen/terminal.h"

namespace installer {

// Run first by the handler of the signals that end BLSETUP, before the
// terminal is given back; it must be async-signal-safe.
void SetEndSignalCleanup(void (*cleanup)());

class NcursesTerminal final : public Terminal {
 public:
  // Fails, without touching the terminal, when standard input and output
  // are not a terminal or the terminal is smaller than 80x25.
  static hostio::Result<std::unique_ptr<NcursesTerminal>> Open();
  ~NcursesTerminal() override;

  bool HasColour() const override { return colour_; }
  void Present(const Screen& screen) override;
  std::optional<Key> ReadKey(std::optional<std::chrono::milliseconds> timeout) override;
  void Beep() override;
  void Restore() override;

 private:
  NcursesTerminal() = default;
  hostio::Status Start();
  hostio::Status StartCurses();
  void SetKeyboardMode();
  void SetUpColours();
  void PrepareLeaveScreen();
  void Draw();
  void Repaint();
  void Resize();

  bool colour_ = false;
  bool sixteen_colours_ = false;
  bool utf8_ = false;
  bool active_ = false;
  // Long enough for a key's sequence to arrive whole over a slow link.
  int escape_delay_ms_ = 100;
  Screen last_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::vector<Key> queue_;
};

}  // namespace installer
