/*
 * Ui keeps an in-memory Screen, the colour setting in force and the answer fields placed since the
 * last read. Each service draws into the Screen in that colour and then calls Present, which
 * mirrors the Screen to the Terminal until RestoreTerminal has run. Read takes the pending fields
 * and runs a FieldEditor per field, key by key. It writes a field's text back to its variable only
 * when the user leaves the field and its condition accepts the text. Tones go to the Speaker after
 * clock ticks are converted to microseconds.
 */
#include "installer/screen/ui.h"

#include <cassert>

namespace installer {
namespace {

constexpr std::string_view kBell = "\a";

}  // namespace

Ui::Ui(Terminal& terminal, hostio::Speaker& speaker) : terminal_(terminal), speaker_(speaker) {}

// After RestoreTerminal nothing more reaches the terminal, whose contract forbids Present after
// Restore.
void Ui::Present() {
  if (!restored_) terminal_.Present(screen_);
}

void Ui::Clear() {
  screen_.Fill({.top = 0, .left = 0, .bottom = Screen::kRows - 1, .right = Screen::kCols - 1}, colour_.text);
  screen_.MoveCursor(0, 0);
  Present();
}

void Ui::ClearRegion(int top, int left, int bottom, int right) {
  screen_.Fill({.top = top, .left = left, .bottom = bottom, .right = right}, colour_.text);
  screen_.MoveCursor(top, left);
  Present();
}

void Ui::SetColour(std::string_view colour_string) {
  const auto next = ApplyColourString(colour_, colour_string);
  assert(next && "the installer's colour strings are fixed texts");
  if (next) colour_ = *next;
}

void Ui::SetDefaultColour() { SetColour(kDefaultColourString); }

void Ui::Frame(int top, int left, int bottom, int right, FrameStyle style) {
  screen_.Frame(top, left, bottom, right, style, colour_.text);
  Present();
}

void Ui::Say(int row, int col, std::string_view text) {
  screen_.Put(row, col, text, colour_.text);
  // The cursor stops at kCols: Say(3, 76, "ABCDEF") leaves it at (3, 80).
  screen_.MoveCursor(row, std::min(col + static_cast<int>(text.size()), Screen::kCols));
  Present();
}

void Ui::ConsoleLine(std::string_view text) {
  int row = screen_.cursor_row() + 1;
  // From row 24 the screen scrolls up and the line goes on row 24 again.
  if (row == Screen::kRows) {
    screen_.ScrollUp(colour_.text);
    row = Screen::kRows - 1;
  }
  screen_.MoveCursor(row, 0);
  // A bell line writes no text. The cursor has already moved down; the screen is shown, then the
  // terminal beeps.
  if (text == kBell) {
    Present();
    terminal_.Beep();
    return;
  }
  Say(row, 0, text);
}

void Ui::Field(int row, int col, std::string* variable, std::string picture, AcceptanceCondition condition) {
  assert(variable);
  fields_.push_back({row, col, variable, std::move(picture), std::move(condition)});
  // The field shows its current value at once, before any Read.
  DrawField(fields_.back(), *variable);
  Present();
}

void Ui::DrawField(const AnswerField& field, const std::string& text) {
  screen_.Put(field.row, field.col, text, colour_.field);
}

Key Ui::Read() {
  std::vector<AnswerField> fields;
  // Swapping leaves fields_ empty from here on, so fields placed later belong to the next Read.
  // With no fields there is nothing to edit, and Enter is returned without waiting.
  fields.swap(fields_);
  if (fields.empty()) return Key::Of(KeyCode::kEnter);

  const CursorShape shape_before = screen_.cursor_shape();
  size_t index = 0;
  while (true) {
    AnswerField& field = fields[index];
    // A fresh editor each time a field is entered starts from the variable's committed text.
    // insert_mode_ is passed by pointer, so the mode carries across fields and reads.
    FieldEditor editor(*field.variable, field.picture, &insert_mode_);
    while (true) {
      DrawField(field, editor.text());
      screen_.MoveCursor(field.row, field.col + editor.cursor());
      screen_.SetCursorShape(insert_mode_ ? CursorShape::kBlock : CursorShape::kUnderline);
      Present();
      const Key key = ReadKey();
      const FieldExit exit = editor.Apply(key);
      if (exit == FieldExit::kStay) continue;

      const bool last = index + 1 == fields.size();
      // Next leaves a field that is not the last one, and leaves the last one only on Enter.
      // Previous and First leave only from a field after the first. Every other exit keeps the
      // user in the field.
      const bool leaves = exit == FieldExit::kEndRead ||
                          (exit == FieldExit::kNext && (!last || key.code == KeyCode::kEnter)) ||
                          (exit == FieldExit::kPrevious && index > 0) || (exit == FieldExit::kFirst && index > 0);
      if (!leaves) continue;
      // A rejected text keeps the user in the field and leaves the variable unchanged.
      if (field.condition && !field.condition(editor.text())) continue;

      *field.variable = editor.text();
      DrawField(field, editor.text());
      if (exit == FieldExit::kEndRead || (exit == FieldExit::kNext && last)) {
        screen_.SetCursorShape(shape_before);
        Present();
        return key;
      }
      if (exit == FieldExit::kNext) ++index;
      if (exit == FieldExit::kPrevious) --index;
      if (exit == FieldExit::kFirst) index = 0;
      break;
    }
  }
}

ScreenSnapshot Ui::SaveScreen() const { return {screen_}; }

void Ui::RestoreScreen(const ScreenSnapshot& snapshot) {
  // The snapshot's cursor position is taken, but the cursor shape in force now is kept.
  const CursorShape shape = screen_.cursor_shape();
  screen_ = snapshot.screen;
  screen_.SetCursorShape(shape);
  Present();
}

void Ui::CursorOn() {
  screen_.SetCursorShape(CursorShape::kUnderline);
  Present();
}

void Ui::CursorOff() {
  screen_.SetCursorShape(CursorShape::kHidden);
  Present();
}

Key Ui::ReadKey() {
  Present();
  while (true) {
    // With no timeout the terminal returns only with a key; if it ever returned nullopt, the loop
    // would simply ask again.
    if (auto key = terminal_.ReadKey(std::nullopt)) return *key;
  }
}

std::optional<Key> Ui::WaitKey(int seconds) {
  Present();
  // seconds of 0 or below waits without a limit, through ReadKey.
  if (seconds <= 0) return ReadKey();
  return terminal_.ReadKey(std::chrono::seconds(seconds));
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the TONE statement's own pair, in its order
void Ui::Tone(int freq_hz, int ticks) {
  Present();
  // The PC's timer ticks 18.2 times a second.
  const auto duration = std::chrono::microseconds(static_cast<long long>(ticks * 1'000'000LL * 10 / 182));
  speaker_.Tone(freq_hz, duration);  // a tone that cannot sound is not an error of the installer
}

void Ui::TitleBlock(std::string_view heading) {
  Clear();
  // The colour is set before ClearRegion, so the box background is filled in it rather than in the
  // previous colour.
  SetColour("GR+/B");
  ClearRegion(0, 21, 3, 53);
  Frame(0, 21, 3, 53, FrameStyle::kSingle);
  Say(1, 31, "BLARON!  v2.5");
  Say(2, 23, "Standard Installation Routine");
  SetColour("W+/N");
  Say(5, 25, heading);
}

void Ui::AskYesNo(int row, int col, std::string_view prompt, std::string* answer, bool only_yes_no) {
  SetColour("W+/N");
  Say(row, col, prompt);
  // The field starts one column past the prompt: a prompt "Go? " (4 characters) at column 10 puts
  // it at column 15.
  Field(row, col + static_cast<int>(prompt.size()) + 1, answer, "!",
        only_yes_no ? AcceptanceCondition(IsYesOrNo) : nullptr);
  // The key that ended the read is not needed here.
  Read();
  SetDefaultColour();
}

void Ui::PressAnyKey(int row, int col) {
  SetDefaultColour();
  Say(row, col, "Press any key to continue....");
  WaitKey(0);
}

void Ui::RestoreTerminal() {
  if (restored_) return;
  // One last Present shows the final screen before the terminal is handed back. restored_ then
  // stops later Presents and makes repeat calls return at once.
  terminal_.Present(screen_);
  terminal_.Restore();
  restored_ = true;
}

}  // namespace installer
