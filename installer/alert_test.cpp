/*
 * Tests the unexpected-error alert on a headless terminal that records the screen at each key
 * read. ErrorMessage and DecideAlert are checked as pure functions that turn an ErrorInfo into
 * text, options or a silent answer. LayoutAlert sizes the box and breaks long text. The fixture's
 * tests drive raiseError and errorAlert with scripted keys to check the box's look, colours,
 * highlight movement, letter choices, Esc and restoring the screen. Death tests check what Quit
 * writes to standard error and its exit code.
 */
#include "installer/alert.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "installer/files/dos_file_service.h"
#include "installer/testing/headless_terminal.h"
#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

// The copy whose source is missing.
ErrorInfo MissingSource() {
  // Open error, DOS error 2, with Retry and Default both allowed. This is the three-option alert
  // that most tests start from, with the fixed message "Error BASE/2012  Open error: BLARONS.EXE".
  ErrorInfo info;
  info.genericCode = GenericCode::kOpenError;
  info.dosError = 2;
  info.retryAllowed = true;
  info.defaultAllowed = true;
  info.serviceName = "BASE";
  info.serviceCode = 2012;
  info.fileName = "BLARONS.EXE";
  return info;
}

const Key kEnter = Key::Of(KeyCode::kEnter);
const Key kRight = Key::Of(KeyCode::kRight);
const Key kLeft = Key::Of(KeyCode::kLeft);
const Key kEsc = Key::Of(KeyCode::kEsc);

// Each Start builds a new terminal, Ui and ErrorHandler, so a case loop can begin again with fresh
// keys. It draws a title and a status line first, so a test can see what the box covers and that
// it is put back.
class AlertTest : public ::testing::Test {
 protected:
  // colour false makes the terminal monochrome, which changes the box attributes from 4F/1F to
  // 70/0F.
  void Start(std::vector<Key> keys, bool colour = true) {
    terminal_ = std::make_unique<HeadlessTerminal>(std::move(keys), colour);
    ui_ = std::make_unique<Ui>(*terminal_, speaker_);
    errors_ = std::make_unique<ErrorHandler>(*ui_, trace_);
    ui_->TitleBlock("   Part 1 - File Copy");
    ui_->SetDefaultColour();
    ui_->Say(18, 10, "             COPYING FILES...");
  }

  RecordingSpeaker speaker_;
  CallTrace trace_;
  std::unique_ptr<HeadlessTerminal> terminal_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<ErrorHandler> errors_;
};

TEST_F(AlertTest, TheMessageOfACopyWhoseSourceIsMissing) {
  // The message is "Error SERVICE/CODE" followed by two blanks and the generic text, then ": " and
  // the file name or, without one, the operation. With neither, the colon part is left out.
  EXPECT_EQ(ErrorMessage(MissingSource()), "Error BASE/2012  Open error: BLARONS.EXE");
  ErrorInfo table = MissingSource();
  table.fileName.clear();
  table.operation = "BLPARM";
  table.genericCode = GenericCode::kVariableDoesNotExist;
  table.serviceCode = 1003;
  EXPECT_EQ(ErrorMessage(table), "Error BASE/1003  Variable does not exist: BLPARM");
  table.operation.clear();
  EXPECT_EQ(ErrorMessage(table), "Error BASE/1003  Variable does not exist");
}

// A sharing violation on an open with Default allowed is answered silently with Default. Every
// other case gets text and options: ";(DOS Error n)" is appended only when dosError is not zero,
// and the options are Quit followed by Retry and Default as the flags allow. A sharing violation
// on a create is not silent.
TEST(AlertDecisionTest, EachErrorGetsItsAnswerOrItsTextAndOptions) {
  constexpr auto kQuit = AlertOption::kQuit;
  constexpr auto kRetry = AlertOption::kRetry;
  constexpr auto kDefault = AlertOption::kDefault;
  const struct {
    const char* name;
    GenericCode code;
    int dos_error;
    bool retry, dflt;
    std::optional<Recovery> silent;
    const char* text;
    std::vector<AlertOption> options;
  } cases[] = {
      {"a held file that may be given up",
       GenericCode::kOpenError,
       dos_error::kSharingViolation,
       true,
       true,
       Recovery::kDefault,
       "",
       {}},
      {"a held file that may not be given up",
       GenericCode::kOpenError,
       dos_error::kSharingViolation,
       true,
       false,
       std::nullopt,
       "Error BASE/2012  Open error: BLARONS.EXE;(DOS Error 32)",
       {kQuit, kRetry}},
      {"sharing violation on a create",
       GenericCode::kCreateError,
       dos_error::kSharingViolation,
       true,
       true,
       std::nullopt,
       "Error BASE/2012  Create error: BLARONS.EXE;(DOS Error 32)",
       {kQuit, kRetry, kDefault}},
      {"a missing file",
       GenericCode::kOpenError,
       dos_error::kFileNotFound,
       true,
       true,
       std::nullopt,
       "Error BASE/2012  Open error: BLARONS.EXE;(DOS Error 2)",
       {kQuit, kRetry, kDefault}},
      {"default only",
       GenericCode::kWorkareaNotInUse,
       0,
       false,
       true,
       std::nullopt,
       "Error BASE/2012  Workarea not in use: BLARONS.EXE",
       {kQuit, kDefault}},
      {"retry only",
       GenericCode::kVariableDoesNotExist,
       0,
       true,
       false,
       std::nullopt,
       "Error BASE/2012  Variable does not exist: BLARONS.EXE",
       {kQuit, kRetry}},
      {"neither",
       GenericCode::kCorruptionDetected,
       0,
       false,
       false,
       std::nullopt,
       "Error BASE/2012  Corruption detected: BLARONS.EXE",
       {kQuit}},
      {"a read error",
       GenericCode::kReadError,
       dos_error::kGeneralFailure,
       true,
       true,
       std::nullopt,
       "Error BASE/2012  Read error: BLARONS.EXE;(DOS Error 31)",
       {kQuit, kRetry, kDefault}},
      {"string overflow",
       GenericCode::kStringOverflow,
       0,
       false,
       false,
       std::nullopt,
       "Error BASE/2012  String overflow: BLARONS.EXE",
       {kQuit}},
      {"create error",
       GenericCode::kCreateError,
       dos_error::kAccessDenied,
       true,
       true,
       std::nullopt,
       "Error BASE/2012  Create error: BLARONS.EXE;(DOS Error 5)",
       {kQuit, kRetry, kDefault}},
      {"write error without a DOS error",
       GenericCode::kWriteError,
       0,
       true,
       true,
       std::nullopt,
       "Error BASE/2012  Write error: BLARONS.EXE",
       {kQuit, kRetry, kDefault}},
  };
  // Every case starts from MissingSource, so service, code and file name stay fixed and only the
  // generic code, DOS error and flags vary.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorInfo info = MissingSource();
    info.genericCode = c.code;
    info.dosError = c.dos_error;
    info.retryAllowed = c.retry;
    info.defaultAllowed = c.dflt;
    const AlertDecision decision = DecideAlert(info);
    EXPECT_EQ(decision.silent, c.silent);
    // A silent decision shows no box, so its text and options are not checked.
    if (c.silent) continue;
    EXPECT_EQ(decision.text, c.text);
    EXPECT_EQ(decision.options, c.options);
  }
}

// Width 44 is the 40-character first line plus one blank and one border on each side. Left 18
// leaves (80-44)/2 columns on each side, and height 6 is two borders, two text lines, a blank row
// and the options row.
TEST_F(AlertTest, TheAlertForAMissingSourceShowsTwoCentredLinesAndThreeOptions) {
  Start({Key::Char('d')});
  const Screen under = terminal_->presented();
  EXPECT_EQ(errors_->raiseError(MissingSource()), Recovery::kDefault);

  // ScreenAtKey(0) is the screen as it stood when the first key was read, with the box up.
  const Screen& box = terminal_->ScreenAtKey(0);
  EXPECT_EQ(box.ToString(),
            "                     ┌───────────────────────────────┐\n"
            "                     │         BLARON!  v2.5         │\n"
            "                     │ Standard Installation Routine │\n"
            "                     └───────────────────────────────┘\n"
            "\n"
            "                            Part 1 - File Copy\n"
            "\n"
            "\n"
            "\n"
            "                  ┌──────────────────────────────────────────┐\n"
            "                  │ Error BASE/2012  Open error: BLARONS.EXE │\n"
            "                  │               (DOS Error 2)              │\n"
            "                  │                                          │\n"
            "                  │          Quit    Retry    Default        │\n"
            "                  └──────────────────────────────────────────┘\n"
            "\n"
            "\n"
            "\n"
            "                       COPYING FILES...\n"
            "\n\n\n\n\n\n");
  // On row 13 the highlighted " Quit " is six cells of 1F starting at column 18+10=28. The rest of
  // the box is 4F and everything outside it stays 07.
  EXPECT_EQ(AttributeRows(box, 9, 14),
            "09: 07x18 4Fx44 07x18\n"
            "10: 07x18 4Fx44 07x18\n"
            "11: 07x18 4Fx44 07x18\n"
            "12: 07x18 4Fx44 07x18\n"
            "13: 07x18 4Fx10 1Fx6 4Fx28 07x18\n"
            "14: 07x18 4Fx44 07x18\n");
  // The cursor is hidden while the alert waits for a key.
  EXPECT_EQ(box.cursor_shape(), CursorShape::kHidden);
  // The screen after raiseError returns equals the one captured before it, so the box restored
  // every cell it covered.
  EXPECT_EQ(terminal_->presented(), under) << "the box leaves no trace";
}

TEST_F(AlertTest, OnAMonochromeDisplayTheBoxIsBlackOnWhite) {
  Start({Key::Char('q'), Key::Char('R')}, /*colour=*/false);
  // 'q' starts no option here, so it answers nothing. 'R' chooses Retry, which is option 1 because
  // the options list has no Quit.
  EXPECT_EQ(errors_->errorAlert("Error BASE/2012  Open error: BLARONS.EXE;(DOS Error 2)", {"Retry", "Default"}), 1);
  // In monochrome the highlighted " Retry " is seven cells of 0F at box column 14, with 70 for the
  // rest of the box.
  EXPECT_EQ(AttributeRows(terminal_->ScreenAtKey(0), 12, 13),
            "12: 07x18 70x44 07x18\n"
            "13: 07x18 70x14 0Fx7 70x23 07x18\n");
}

// The first column of the highlighted option on the options row.
int HighlightCol(const Screen& screen, int row) {
  // Looks only for the colour highlight 0x1F, so this helper works only on colour screens; it
  // returns -1 when the row has no highlight.
  for (int c = 0; c < Screen::kCols; ++c) {
    if (screen.at(row, c).attr == 0x1F) return c;
  }
  return -1;
}

// Screen columns where " Quit ", " Retry " and " Default " begin on row 13 of the MissingSource
// box: 18+10, 18+18 and 18+27.
constexpr int kQuitCol = 28;
constexpr int kRetryCol = 36;
constexpr int kDefaultCol = 45;

TEST_F(AlertTest, TheHighlightWrapsAroundWithLeftAndRight) {
  // Left from Quit reaches Default, Right from Default reaches Quit; Tab and
  // Shift-Tab move as Right and Left do; other keys are ignored.
  Start({kLeft, kRight, kRight, Key::Of(KeyCode::kShiftTab), Key::Of(KeyCode::kTab), Key::Char('x'),
         Key::Of(KeyCode::kDown), kEnter});
  EXPECT_EQ(errors_->raiseError(MissingSource()), Recovery::kRetry);
  // Entry k is the highlight before key k is handled. Quit starts highlighted; Left wraps it to
  // Default and Right wraps it back to Quit. Right moves it to Retry, Shift-Tab back to Quit and
  // Tab to Retry. 'x' and Down leave it on Retry, and Enter chooses Retry.
  const int expected[] = {kQuitCol, kDefaultCol, kQuitCol, kRetryCol, kQuitCol, kRetryCol, kRetryCol, kRetryCol};
  for (size_t key = 0; key < std::size(expected); ++key) {
    SCOPED_TRACE(key);
    EXPECT_EQ(HighlightCol(terminal_->ScreenAtKey(key), 13), expected[key]);
  }
}

TEST_F(AlertTest, EscClosesTheAlertAndOpensItAgainWithTheHighlightOnQuit) {
  // Right puts the highlight on Retry, then Esc makes errorAlert return 0. raiseError shows the
  // alert again, so two Rights reach Default from Quit and the space bar chooses it.
  Start({kRight, kEsc, kRight, kRight, Key::Char(' ')});
  EXPECT_EQ(errors_->raiseError(MissingSource()), Recovery::kDefault) << "the space bar chooses the highlight";
  EXPECT_EQ(HighlightCol(terminal_->ScreenAtKey(1), 13), kRetryCol);
  EXPECT_EQ(HighlightCol(terminal_->ScreenAtKey(2), 13), kQuitCol);
  // The reopened box is identical to the first one, highlight included.
  EXPECT_EQ(terminal_->ScreenAtKey(2), terminal_->ScreenAtKey(0));
}

TEST_F(AlertTest, TheFirstLetterOfAnOptionChoosesItInEitherCase) {
  const struct {
    char letter;
    int answer;
  } cases[] = {{'Q', 1}, {'q', 1}, {'R', 2}, {'r', 2}, {'D', 3}, {'d', 3}, {'x', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    Start({Key::Char(c.letter), kEnter});
    EXPECT_EQ(errors_->errorAlert("Error BASE/2012  Open error: BLARONS.EXE", {"Quit", "Retry", "Default"}), c.answer);
    // One key left means the letter answered and Enter was never read.
    EXPECT_EQ(terminal_->keys_left(), c.letter == 'x' ? 0u : 1u);
  }
}

TEST_F(AlertTest, ALongMessageWithoutSemicolonBreaksAfterItsLastBlankWithinTheLimit) {
  const std::string text =
      "Error BASE/1003  Variable does not exist: a variable whose name runs on past the line limit";
  // The text has no ';', so it is broken at the last blank within the limit. The first line keeps
  // that blank and is 53 characters; adding "whose" would make it 58. The two lines give height 6.
  const AlertLayout layout = LayoutAlert(text, {"Quit", "Retry"});
  EXPECT_EQ(layout.width, 60);
  EXPECT_EQ(layout.height, 6);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0], "Error BASE/1003  Variable does not exist: a variable ");
  EXPECT_EQ(layout.lines[1], "whose name runs on past the line limit");

  Start({kEnter});
  errors_->errorAlert(text, {"Quit", "Retry"});
  const Screen& box = terminal_->ScreenAtKey(0);
  std::string rule;
  for (int i = 0; i < 58; ++i) rule += "─";
  EXPECT_EQ(Row(box, 9), "          ┌" + rule + "┐");
  EXPECT_EQ(Row(box, 10), "          │   Error BASE/1003  Variable does not exist: a variable   │");
  EXPECT_EQ(Row(box, 11), "          │          whose name runs on past the line limit          │");
  EXPECT_EQ(Row(box, 12), "          │                                                          │");
  EXPECT_EQ(Row(box, 13), "          │                       Quit    Retry                      │");
}

// A sharing violation on an open with Default allowed gets Default without a box.
TEST_F(AlertTest, AFileHeldByAnotherProgramIsGivenUpWithoutAWord) {
  Start({});
  ErrorInfo held = MissingSource();
  held.dosError = dos_error::kSharingViolation;
  EXPECT_EQ(errors_->raiseError(held), Recovery::kDefault);
  // No key wait is recorded, so no key was read.
  EXPECT_EQ(terminal_->timeouts().size(), 0u) << "no key was asked for";
}

// The options row of the box, without the frame and the blanks around.
std::string OptionsRow(const Screen& screen, int row) {
  std::string text = Row(screen, row);
  const std::string bar = "│";
  text = text.substr(text.find(bar) + bar.size());
  text = text.substr(0, text.rfind(bar));
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Each case offers only the options its flags allow and checks that the typed letter returns the
// matching Recovery.
TEST_F(AlertTest, TheOptionsAreQuitAndThoseTheStepAllows) {
  const struct {
    bool retry;
    bool default_allowed;
    char choice;
    Recovery answer;
    const char* options;
  } cases[] = {
      {true, true, 'r', Recovery::kRetry, "Quit    Retry    Default"},
      {false, true, 'd', Recovery::kDefault, "Quit    Default"},
      {true, false, 'r', Recovery::kRetry, "Quit    Retry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Start({Key::Char(c.choice)});
    ErrorInfo info = MissingSource();
    info.retryAllowed = c.retry;
    info.defaultAllowed = c.default_allowed;
    EXPECT_EQ(errors_->raiseError(info), c.answer);
    EXPECT_EQ(OptionsRow(terminal_->ScreenAtKey(0), 13), c.options);
  }
}

using AlertDeathTest = AlertTest;

TEST_F(AlertDeathTest, QuitWritesTheMessageAndOneCalledFromLinePerLevelAndEndsWithExitCode1) {
  // The child is a fork of this process: nothing here runs a thread, and a
  // child that executes the test binary afresh ("threadsafe") cannot start
  // under qemu-user, which runs a foreign architecture's tests without the
  // kernel knowing how to execute its binaries.
  GTEST_FLAG_SET(death_test_style, "fast");
  // A corruption error allows neither Retry nor Default, so Quit is the only option and Enter
  // chooses it.
  ErrorInfo corrupt;
  corrupt.genericCode = GenericCode::kCorruptionDetected;
  corrupt.serviceName = "DBFNTX";
  corrupt.serviceCode = 1012;
  corrupt.fileName = "C:\\BLARON\\BLARON.CFG";
  // On standard error the output starts with a line break, then the message, then one "Called from
  // NAME(line)" line per level, innermost first, each followed by two blanks. The '.' characters
  // match the path's backslashes.
  EXPECT_EXIT(
      {
        Start({kEnter});
        TraceLevel main_level(trace_, "BLSETUP", 57);
        TraceLevel open(trace_, "DBUSEAREA", 0);
        errors_->raiseError(corrupt);
      },
      ::testing::ExitedWithCode(1),
      "^\r\nError DBFNTX/1012  Corruption detected: C:.BLARON.BLARON.CFG\r\n"
      "Called from DBUSEAREA\\(0\\)  \r\nCalled from BLSETUP\\(57\\)  $");

  // Here the DOS error follows the message after a blank, with a blank after it, instead of the
  // ';' line break that the box uses.
  EXPECT_EXIT(
      {
        Start({Key::Char('Q')});
        TraceLevel main_level(trace_, "BLSETUP", 80);
        TraceLevel procedure(trace_, "MODAEFILE", 31);
        TraceLevel copy(trace_, "COPYFILE", 0);
        errors_->raiseError(MissingSource());
      },
      ::testing::ExitedWithCode(1),
      "^\r\nError BASE/2012  Open error: BLARONS.EXE \\(DOS Error 2\\) \r\n"
      "Called from COPYFILE\\(0\\)  \r\nCalled from MODAEFILE\\(31\\)  \r\nCalled from BLSETUP\\(80\\)  $");
}

// ActiveLevels lists the innermost level first. ConditionLevelName prefixes "(b)", SetLine changes
// an outer level's line, and the inner level leaves when its scope ends.
TEST(CallTraceTest, LevelsEndInReverseOrderAndCarryTheirLines) {
  CallTrace trace;
  TraceLevel main_level(trace, "BLSETUP", 3);
  {
    TraceLevel search(trace, ConditionLevelName("BLSETUP"), 9);
    main_level.SetLine(9);
    ASSERT_EQ(trace.ActiveLevels().size(), 2u);
    EXPECT_EQ(trace.ActiveLevels()[0].name, "(b)BLSETUP");
    EXPECT_EQ(trace.ActiveLevels()[1].line, 9);
  }
  main_level.Line();
  ASSERT_EQ(trace.ActiveLevels().size(), 1u);
  // Line() without an argument records the source line it was called from, two lines above.
  EXPECT_EQ(trace.ActiveLevels()[0].line, __LINE__ - 2);
}

}  // namespace
}  // namespace installer
