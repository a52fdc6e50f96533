#pragma once
// The installer's screen and keyboard services, the ones every stage uses:
// clear, region clear, colours, frames, positioned text, console lines,
// answer fields and the read, screen save and restore, the cursor, key waits
// and tones, plus the idioms built on them (title block, Y/N question,
// "Press any key to continue....").
//
// Everything is written into an in-memory Screen first and shown through a
// Terminal; tones go to a hostio::Speaker. Positions are (row, column) on
// the 25 x 80 screen, 0-based. Texts are code page 437 bytes. None of these
// services can fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/speaker.h"
#include "installer/screen/answer_fields.h"
#include "installer/screen/colour.h"
#include "installer/screen/keys.h"
#include "installer/screen/screen.h"
#include "installer/screen/terminal.h"

namespace installer {

// The whole screen and the cursor, as SaveScreen took them.
struct ScreenSnapshot {
  Screen screen;
};

class Ui {
 public:
  Ui(Terminal& terminal, hostio::Speaker& speaker);

  // Whole screen to blanks in the background in force, cursor to (0,0).
  void Clear();
  // The rectangle to blanks, cursor to (top, left).
  void ClearRegion(int top, int left, int bottom, int right);
  // A colour string such as "GR+/B" or "W+*/N"; the pairs it leaves out keep
  // their values (the answer-field colour stays black on grey).
  void SetColour(std::string_view colour_string);
  // "W/N,N/W,N,N,N/W".
  void SetDefaultColour();
  // The outline only, in the colour in force.
  void Frame(int top, int left, int bottom, int right, FrameStyle style);
  // `text` at (row, col) in the colour in force; the cursor ends just after it.
  void Say(int row, int col, std::string_view text);
  // The cursor to column 0 of the next row (scrolling the screen up when it
  // is on row 24), then `text` there. A text that is only "\a" beeps instead.
  void ConsoleLine(std::string_view text);

  // Places an answer field showing *variable (black on grey), to be edited
  // by the next Read.
  void Field(int row, int col, std::string* variable, std::string picture = "",
             AcceptanceCondition condition = nullptr);
  // Lets the user edit the fields placed since the last read, then forgets
  // them. Returns the key that ended the read (Enter, PgUp, PgDn or Ctrl-W).
  Key Read();

  // The whole screen and the cursor's position; whether the cursor is on or
  // off is not part of it.
  ScreenSnapshot SaveScreen() const;
  void RestoreScreen(const ScreenSnapshot& snapshot);
  void CursorOn();
  void CursorOff();
  // Waits for a key and uses it up; `seconds` 0 waits without a limit.
  // nullopt when the time ran out.
  std::optional<Key> WaitKey(int seconds);
  // `freq_hz` for `ticks` clock ticks of 1/18.2 second.
  void Tone(int freq_hz, int ticks);

  // The title block of the stage screens: cleared screen, yellow on blue
  // frame with the program's name, then `heading` in "W+/N" at (5,25). The
  // caller sets its next colour.
  void TitleBlock(std::string_view heading);
  // The Y/N question: `prompt` (ending in a blank) in "W+/N" at (row, col),
  // the one-character answer field ("!") one column after it, the read, and
  // the default colour again. With `only_yes_no` the field takes only Y or N.
  void AskYesNo(int row, int col, std::string_view prompt, std::string* answer, bool only_yes_no = true);
  // "Press any key to continue...." in the default colour, then a wait.
  void PressAnyKey(int row, int col);

  // For the alert: the raw screen, the colour of the display and keys.
  Screen& screen() { return screen_; }
  bool HasColour() const { return terminal_.HasColour(); }
  Key ReadKey();
  void Present();
  // Gives the terminal back (the quit sequence and the program's ends).
  void RestoreTerminal();

 private:
  void DrawField(const AnswerField& field, const std::string& text);

  Terminal& terminal_;
  hostio::Speaker& speaker_;
  Screen screen_;
  ColourSetting colour_;
  std::vector<AnswerField> fields_;
  bool insert_mode_ = false;
  bool restored_ = false;
};

}  // namespace installer
