/*
 * Runs Ui against a headless terminal fed a fixed key script and a recording speaker, then checks
 * what was presented: text, attributes and cursor, both at the end and as they stood when each
 * scripted key was read. Every test calls Start first, because the Ui is built on that terminal
 * and the keys cannot change afterwards. The cases cover the title block, yes/no questions, field
 * pictures and acceptance conditions, the keys that end or move a read, console scrolling,
 * clearing, saving and restoring, timed waits and tones.
 */
#include "installer/screen/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "installer/testing/headless_terminal.h"
#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

// Concatenates the parts in order, so {Typed("n"), {kEnter}} yields the typed keys followed by
// Enter as one script.
std::vector<Key> Script(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

const Key kEnter = Key::Of(KeyCode::kEnter);

class UiTest : public ::testing::Test {
 protected:
  // The terminal is made first because the Ui keeps a reference to it; the colour flag goes to the
  // terminal. Calling Start again replaces both.
  void Start(std::vector<Key> keys, bool colour = true) {
    terminal_ = std::make_unique<HeadlessTerminal>(std::move(keys), colour);
    ui_ = std::make_unique<Ui>(*terminal_, speaker_);
  }
  // The screen as it stands after every call made so far; ScreenAtKey gives earlier states.
  const Screen& shown() const { return terminal_->presented(); }

  // ui_ is declared after speaker_ and terminal_, so it is destroyed before the objects it refers
  // to.
  RecordingSpeaker speaker_;
  std::unique_ptr<HeadlessTerminal> terminal_;
  std::unique_ptr<Ui> ui_;
};

// The six title rows as ToString prints them; the blank row comes out empty.
constexpr const char* kTitleBlockText =
    "                     ┌───────────────────────────────┐\n"
    "                     │         BLARON!  v2.5         │\n"
    "                     │ Standard Installation Routine │\n"
    "                     └───────────────────────────────┘\n"
    "\n"
    "                            Part 1 - File Copy\n";

TEST_F(UiTest, TheTitleBlockIsYellowOnBlueInASingleFrameWithTheHeadingBelow) {
  Start({});
  ui_->TitleBlock("   Part 1 - File Copy");
  ui_->SetDefaultColour();
  // The 6 title rows and 19 empty rows add up to the whole 25-row screen.
  EXPECT_EQ(shown().ToString(), std::string(kTitleBlockText) + std::string(19, '\n'));
  EXPECT_EQ(AttributeRows(shown(), 0, 5),
            "00: 07x21 1Ex33 07x26\n"
            "01: 07x21 1Ex33 07x26\n"
            "02: 07x21 1Ex33 07x26\n"
            "03: 07x21 1Ex33 07x26\n"
            "04: 07x80\n"
            "05: 07x25 0Fx21 07x34\n");
}

TEST_F(UiTest, AYesNoAnswerTypedInLowerCaseIsShownAndKeptInCapitals) {
  Start(Script({Typed("n"), {kEnter}}));
  std::string answer = "Y";
  ui_->TitleBlock("   Part 1 - File Copy");
  ui_->SetDefaultColour();
  // With only_yes_no false, the typed 'n' is still accepted and stored as "N".
  ui_->AskYesNo(16, 10, "Is it OK to copy the files now ?  (Y/N) ", &answer, /*only_yes_no=*/false);
  EXPECT_EQ(answer, "N");

  // Before the first key: the prompt in bright white, the field one column
  // after it in black on grey with the default, the cursor on it.
  const Screen& before = terminal_->ScreenAtKey(0);
  // The 10-column indent plus the 40-character prompt ends at column 49, and the field sits one
  // column later at 51.
  EXPECT_EQ(Row(before, 16), "          Is it OK to copy the files now ?  (Y/N)  Y");
  EXPECT_EQ(AttributeRows(before, 16, 16), "16: 07x10 0Fx40 07x1 70x1 07x28\n");
  EXPECT_EQ(before.cursor_row(), 16);
  EXPECT_EQ(before.cursor_col(), 51);
  // Typing does not leave the field: the read waits for Enter.
  const Screen& typed = terminal_->ScreenAtKey(1);
  EXPECT_EQ(Row(typed, 16), "          Is it OK to copy the files now ?  (Y/N)  N");
  EXPECT_EQ(typed.cursor_col(), 51);
  EXPECT_EQ(terminal_->keys_left(), 0u);
  // 6 title rows, 10 empty rows, the question row and 8 empty rows make 25, so only row 16 was
  // added.
  EXPECT_EQ(shown().ToString(), std::string(kTitleBlockText) + std::string(10, '\n') +
                                    "          Is it OK to copy the files now ?  (Y/N)  N\n" + std::string(8, '\n'));
}

TEST_F(UiTest, AYesNoQuestionHoldsTheCursorUntilTheAnswerIsYOrN) {
  // Key indices: x 0, Enter 1, PgDn 2, Esc 3, y 4, Enter 5.
  Start(Script({Typed("x"), {kEnter, Key::Of(KeyCode::kPgDn), Key::Of(KeyCode::kEsc)}, Typed("y"), {kEnter}}));
  std::string answer = "Y";
  ui_->AskYesNo(9, 19, "and configuration files ? (Y/N) ", &answer);
  EXPECT_EQ(answer, "Y");
  // ScreenAtKey(k) is the screen as key k is about to be read. Indices 2 to 4 therefore follow the
  // refused Enter, PgDn and Esc, with X still shown and the cursor at 19 + 32 + 1 = 52.
  for (size_t key : {2u, 3u, 4u}) {
    SCOPED_TRACE(key);
    const Screen& held = terminal_->ScreenAtKey(key);
    EXPECT_EQ(Row(held, 9), "                   and configuration files ? (Y/N)  X");
    EXPECT_EQ(held.cursor_row(), 9);
    EXPECT_EQ(held.cursor_col(), 52);
  }
}

TEST_F(UiTest, AFieldWithPicture9TakesOnlyDigits) {
  // The picture "99" refuses 'a' and 'Z', so only the digits 9 and 1 are stored.
  Start(Script({Typed("a9Z1"), {kEnter}}));
  std::string prefix = "  ";
  ui_->Say(16, 10, "If so, enter the the dial prefix number: ");
  ui_->Field(16, 52, &prefix, "99");
  ui_->Read();
  EXPECT_EQ(prefix, "91");
  // Key 2 is read after 'a' and '9', so '9' shows at column 52 and the cursor has moved one step,
  // to 53.
  EXPECT_EQ(Row(terminal_->ScreenAtKey(2), 16), "          If so, enter the the dial prefix number:  9");
  EXPECT_EQ(terminal_->ScreenAtKey(2).cursor_col(), 53) << "a refused letter does not move the cursor";
}

TEST_F(UiTest, AnAcceptanceConditionAppliesAgainWhenUpReturnsToTheField) {
  // COM port, then dial prefix; Up from the prefix goes back to the port,
  // where 3 cannot be left by Enter, Down or Tab.
  const Key up = Key::Of(KeyCode::kUp);
  // Indices: Enter 0, Up 1, '3' 2, Enter 3, Down 4, Tab 5, '1' 6, Enter 7, '9' 8, Enter 9.
  Start(Script({{kEnter, up},
                Typed("3"),
                {kEnter, Key::Of(KeyCode::kDown), Key::Of(KeyCode::kTab)},
                Typed("1"),
                {kEnter},
                Typed("9"),
                {kEnter}}));
  std::string port = "2";
  std::string prefix = "  ";
  auto one_or_two = [](const std::string& text) { return text == "1" || text == "2"; };
  ui_->Field(9, 58, &port, "9", one_or_two);
  ui_->Field(16, 52, &prefix, "99");
  ui_->Read();
  EXPECT_EQ(port, "1");
  EXPECT_EQ(prefix, "9 ");
  // Indices 4 to 6 follow the refused Enter, Down and Tab, so the cursor is still on the port
  // field holding '3'.
  for (size_t key : {4u, 5u, 6u}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(terminal_->ScreenAtKey(key).cursor_row(), 9);
    EXPECT_EQ(terminal_->ScreenAtKey(key).at(9, 58).ch, '3');
  }
  // Before Up is read, the Enter on the accepted "2" had already moved the cursor to the prefix
  // row.
  EXPECT_EQ(terminal_->ScreenAtKey(1).cursor_row(), 16);
}

TEST_F(UiTest, KeysThatEndTheReadAtOnceAndOnesThatDoNot) {
  const struct {
    const char* name;
    std::vector<Key> keys;
    KeyCode ended_by;
    std::string first;
    std::string second;
  } cases[] = {
      {"PgDn in the first field", Script({Typed("ab"), {Key::Of(KeyCode::kPgDn)}}), KeyCode::kPgDn, "ab  ", "    "},
      {"PgUp", Script({Typed("a"), {Key::Of(KeyCode::kPgUp)}}), KeyCode::kPgUp, "a   ", "    "},
      {"Ctrl-W", Script({Typed("a"), {Key::Of(KeyCode::kCtrlW)}}), KeyCode::kCtrlW, "a   ", "    "},
      {"Esc does nothing", Script({{Key::Of(KeyCode::kEsc)}, Typed("a"), {kEnter, kEnter}}), KeyCode::kEnter, "a   ",
       "    "},
      {"Up on the first field stays", Script({{Key::Of(KeyCode::kUp)}, Typed("a"), {kEnter, kEnter}}), KeyCode::kEnter,
       "a   ", "    "},
      {"Down on the last field stays", Script({{kEnter, Key::Of(KeyCode::kDown)}, Typed("b"), {kEnter}}),
       KeyCode::kEnter, "    ", "b   "},
      {"Ctrl-Home goes to the first field",
       Script({{kEnter}, Typed("b"), {Key::Of(KeyCode::kCtrlHome)}, Typed("a"), {kEnter, kEnter}}), KeyCode::kEnter,
       "a   ", "b   "},
      {"Shift-Tab goes back",
       Script({{kEnter, Key::Of(KeyCode::kShiftTab)}, Typed("a"), {Key::Of(KeyCode::kTab)}, Typed("b"), {kEnter}}),
       KeyCode::kEnter, "a   ", "b   "},
  };
  // Each case starts over with fresh keys and two blank 4-wide fields without a picture. keys_left
  // being 0 shows that the read consumed the whole script and stopped exactly at its last key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    std::string first(4, ' ');
    std::string second(4, ' ');
    ui_->Field(10, 10, &first);
    ui_->Field(11, 10, &second);
    // PgDn, PgUp and Ctrl-W end the read at once and keep what was typed; Enter ends it only from
    // the last field.
    EXPECT_EQ(ui_->Read().code, c.ended_by);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(terminal_->keys_left(), 0u);
  }
}

TEST_F(UiTest, ConsoleLinesStartOnTheNextRowAndScrollAtTheBottom) {
  Start({});
  ui_->Clear();
  // The bell beeps instead of printing, but it still uses a row, so the message lands on row 2.
  ui_->ConsoleLine("\a");
  ui_->ConsoleLine("One of the  BLARON!  files is missing.");
  EXPECT_EQ(terminal_->beeps(), 1);
  EXPECT_EQ(Row(shown(), 1), "");
  EXPECT_EQ(Row(shown(), 2), "One of the  BLARON!  files is missing.");
  EXPECT_EQ(shown().cursor_row(), 2);
  // The cursor ends just past the 38-character message.
  EXPECT_EQ(shown().cursor_col(), 38);

  ui_->Say(0, 0, "top");
  ui_->Say(24, 0, "bottom");
  ui_->SetColour("W+/N");
  // A line written on the bottom row scrolls everything up one row: "top" is lost and "bottom"
  // moves to row 23.
  ui_->ConsoleLine("scrolled");
  EXPECT_EQ(Row(shown(), 0), "");
  EXPECT_EQ(Row(shown(), 1), "One of the  BLARON!  files is missing.");
  EXPECT_EQ(Row(shown(), 23), "bottom");
  EXPECT_EQ(Row(shown(), 24), "scrolled");
  EXPECT_EQ(AttributeRows(shown(), 24, 24), "24: 0Fx80\n") << "the new row is blank in the colour in force";
}

TEST_F(UiTest, ClearingPaintsTheColourInForceAndPlacesTheCursor) {
  Start({});
  ui_->SetColour("W+/R");
  // Both corners are inclusive; row 11 keeps the default attribute.
  ui_->ClearRegion(5, 15, 10, 60);
  EXPECT_EQ(shown().at(5, 15).attr, 0x4F);
  EXPECT_EQ(shown().at(10, 60).attr, 0x4F);
  EXPECT_EQ(shown().at(11, 60).attr, kGreyOnBlack);
  EXPECT_EQ(shown().cursor_row(), 5);
  EXPECT_EQ(shown().cursor_col(), 15);
}

TEST_F(UiTest, SaveAndRestoreBringBackTheScreenAndTheCursor) {
  Start(Script({Typed("n"), {kEnter}}));
  ui_->Say(18, 10, "             COPYING FILES...");
  const ScreenSnapshot saved = ui_->SaveScreen();
  std::string answer = "Y";
  ui_->SetColour("W+/R");
  ui_->ClearRegion(5, 15, 10, 60);
  ui_->AskYesNo(9, 19, "and configuration files ? (Y/N) ", &answer);
  ui_->RestoreScreen(saved);
  EXPECT_EQ(shown(), saved.screen);
  // Say left the cursor at 10 + 29 = 39, and restoring the snapshot puts it back there after
  // AskYesNo moved it.
  EXPECT_EQ(shown().cursor_col(), 39);
}

TEST_F(UiTest, WaitingForAKeyUsesItUpOrTimesOut) {
  Start({Key::Char('x')});
  // The first wait consumes 'x'. The second finds no key and returns nullopt; both record a
  // timeout of 3 seconds, expressed as 3000 ms.
  EXPECT_EQ(ui_->WaitKey(3), Key::Char('x'));
  EXPECT_EQ(ui_->WaitKey(3), std::nullopt);
  ASSERT_EQ(terminal_->timeouts().size(), 2u);
  EXPECT_EQ(terminal_->timeouts()[0], std::chrono::milliseconds(3000));
}

TEST_F(UiTest, ATonesDurationIsInClockTicksOf18Point2PerSecond) {
  Start({});
  ui_->Tone(400, 6);
  ASSERT_EQ(speaker_.notes.size(), 1u);
  EXPECT_EQ(speaker_.notes[0].freq_hz, 400);
  // 6 ticks / 18.2 per second = 0.3296703 s, kept as 329670 µs.
  EXPECT_EQ(speaker_.notes[0].duration, std::chrono::microseconds(329670));
}

}  // namespace
}  // namespace installer
