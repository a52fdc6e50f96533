/*
 * Drives the whole installer through RunBlsetup with a headless terminal fed scripted keys. A fake
 * DOS file service is preloaded with every distribution file and a built configuration table. The
 * tests check the screen captured as each key is taken (text rows, attribute runs, cursor and
 * golden files), the beeps and tones, and the files and table values left behind. Faults are
 * injected through lookup_errors, open_errors, held_by_other and read_only to reach the alert
 * paths. The last tests call single stages directly on a hand-built Installation.
 */
#include "installer/install_stages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/files/dos_text.h"
#include "installer/files/install_plan.h"
#include "installer/files/startup_file.h"
#include "installer/statement_numbers.h"
#include "installer/testing/dbf_builder.h"
#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/fixed_calendar.h"
#include "installer/testing/golden_screen.h"
#include "installer/testing/headless_terminal.h"
#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

using ::testing::HasSubstr;

// Joins the key groups in order, so each answer can be written as its own group and counted by
// place.
std::vector<Key> Script(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

const Key kEnter = Key::Of(KeyCode::kEnter);
const std::string kWideBlank(30, ' ');

// Records hold a key in field 0 and a value in field 1; OTHER is never written by the installer,
// so its value shows untouched records survive.
DbfBuilder ConfigTable() {
  DbfBuilder table;
  table.Add({"PDISABLE", "Y"}).Add({"COMMPORT", "2"}).Add({"DPREFIX", ""}).Add({"POCHECK", "N"});
  table.Add({"ECNAME", ""}).Add({"ECPAGER", ""}).Add({"OTHER", "kept"});
  return table;
}

class InstallStagesTest : public ::testing::Test {
 protected:
  InstallStagesTest() {
    // Each file's content names it, so a copied file can be told from an older one, as with "dist
    // BLARONS.EXE".
    for (const char* name : kRequiredFiles) files_.AddFile(name, std::string("dist ") + name);
    files_.AddFile("BLARON.CFG", ConfigTable().Build());
  }

  // Builds a fresh terminal, Ui, error handler and stages for each call and returns RunBlsetup's
  // code. The terminal stays in the fixture so its screens can be read afterwards.
  int Run(std::vector<Key> keys) {
    terminal_ = std::make_unique<HeadlessTerminal>(std::move(keys));
    ui_ = std::make_unique<Ui>(*terminal_, speaker_);
    errors_ = std::make_unique<ErrorHandler>(*ui_, trace_);
    InstallStages stages(files_, calendar_);
    return RunBlsetup(*ui_, *errors_, trace_, stages);
  }

  // The value of a key's record in the installed configuration table.
  std::string Installed(const std::string& key) {
    // Reads the table through the file service as the program left it; the marker strings make a
    // failing expectation show whether the table or the record was missing.
    DbfTable::Opened opened = DbfTable::Open(files_, kConfigTable);
    if (!opened.table) return "<no table>";
    for (std::size_t r = 0; r < opened.table->record_count(); ++r) {
      // Stored values are blank-padded to the field width, so both key and value are trimmed
      // before use.
      if (TrimBlanks(opened.table->Value({.record = r, .field = 0})) == key) {
        return std::string(TrimBlanks(opened.table->Value({.record = r, .field = 1})));
      }
    }
    return "<no record>";
  }

  // The screen as it stands after the run's last output.
  const Screen& shown() const { return terminal_->presented(); }

  FakeDosFileService files_;
  FixedCalendar calendar_{{2026, 12, 12}};
  RecordingSpeaker speaker_;
  CallTrace trace_;
  std::unique_ptr<HeadlessTerminal> terminal_;
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<ErrorHandler> errors_;
};

TEST_F(InstallStagesTest, AFreshInstallationWithPagingRunsFromTheCopyToTheLastNotice) {
  // The text does not name the package, so the start-up question is offered.
  files_.AddFile(kStartupFile, "@ECHO OFF\r\nREM END\r\n");
  // The keys of each answer on one line, with their places in the script.
  // clang-format off
  int code = Run(Script({{kEnter},                       // 0: copy question
                         {kEnter},                       // 1: paging
                         Typed("1"), {kEnter},           // 2, 3: port
                         Typed("9"), {kEnter},           // 4, 5: prefix
                         Typed("n"), {kEnter},           // 6, 7: power monitoring
                         Typed("Pat Smith"), {kEnter},   // 8-16, 17: name
                         Typed("5551234"), {kEnter},     // 18-24, 25: pager
                         {kEnter},                       // 26: access code
                         {kEnter},                       // 27: start-up question
                         Typed(" "),                     // 28: the three-second wait
                         Typed("x"), Typed("x")}));      // 29, 30: press any key
  // clang-format on
  EXPECT_EQ(code, 0);
  // Every scripted key was used, so no question was skipped and none was asked beyond the script.
  EXPECT_EQ(terminal_->keys_left(), 0u);

  // ScreenAtKey(n) is the screen as it stood when key n of the script was taken.
  const Screen& part1 = terminal_->ScreenAtKey(0);
  EXPECT_EQ(Row(part1, 5), "                            Part 1 - File Copy");
  EXPECT_EQ(Row(part1, 7), "          The installation program will create a \\BLARON");
  EXPECT_EQ(Row(part1, 10), "          values to configure the program.");
  // Enter alone accepted the Y already shown as the answer.
  EXPECT_EQ(Row(part1, 16), "          Is it OK to copy the files now ?  (Y/N)  Y");

  const Screen& part2 = terminal_->ScreenAtKey(1);
  EXPECT_EQ(Row(part2, 5), "                            Part 2 - Defaults");
  EXPECT_EQ(Row(part2, 6), "        Information entered here can be changed in BLARON! (F7 key).");
  // Attribute rows list runs as attribute x count: 8 plain columns, the 60-character notice from
  // column 8, then 12 plain, making up the 80 columns.
  EXPECT_EQ(AttributeRow(part2, 6), "06: 07x8 0Ex60 07x12");
  EXPECT_EQ(Row(part2, 10), "          or configured as, either COM1 or COM2.");
  EXPECT_EQ(Row(part2, 12), "          Do you want to utilize the paging function ? (Y/N)  Y");
  EXPECT_EQ(part2.cursor_col(), 62);

  const Screen& port = terminal_->ScreenAtKey(2);
  EXPECT_EQ(Row(port, 8), "");
  // Row 8 is empty because the work area was cleared after the paging question; the port field
  // still shows its starting value 2 before the typed 1 is confirmed.
  EXPECT_EQ(Row(port, 9), "          Enter the COM port number of your modem (1/2):  2");
  EXPECT_EQ(Row(port, 13), "          connected to require a \"dial prefix\" in order");
  EXPECT_EQ(Row(port, 16), "          If so, enter the the dial prefix number:");
  EXPECT_EQ(Row(port, 17), "          (If not, leave blank and press Enter)");
  // The two-place prefix field starts at column 52: 52 + 2 + 26 = 80.
  EXPECT_EQ(AttributeRow(port, 16), "16: 07x52 70x2 07x26");

  const Screen& power = terminal_->ScreenAtKey(6);
  EXPECT_EQ(Row(power, 8), "          In order to utilize power monitoring, a printer");
  EXPECT_EQ(Row(power, 12), "          Do you want to utilize power monitoring ? (Y/N)  Y");
  EXPECT_EQ(power.cursor_col(), 59);

  const Screen& contact = terminal_->ScreenAtKey(8);
  EXPECT_EQ(Row(contact, 9), "          Enter name of site contact:");
  // The name field is 26 wide from column 39: 39 + 26 + 15 = 80.
  EXPECT_EQ(AttributeRow(contact, 9), "09: 07x39 70x26 07x15");
  EXPECT_EQ(Row(contact, 14), "              Pager Number         Access Code (if needed)");
  // Pager field 14 wide at column 13, a gap of 11, so the access-code field starts at 13 + 14 + 11
  // = 38 and is 5 wide.
  EXPECT_EQ(AttributeRow(contact, 15), "15: 07x13 70x14 07x11 70x5 07x37");

  const Screen& startup = terminal_->ScreenAtKey(27);
  EXPECT_EQ(Row(startup, 5), "                            Part 3 - Startup");
  EXPECT_EQ(Row(startup, 6), "");
  EXPECT_EQ(Row(startup, 12), "");
  EXPECT_EQ(Row(startup, 15), "          saved as AUTOEXEC.BBL (as in Before BLaron).");
  EXPECT_EQ(Row(startup, 17), "          Do you want to modify AUTOEXEC.BAT ?  (Y/N)  Y");
  EXPECT_EQ(startup.cursor_col(), 55);
  // Key 28 is taken during the three-second wait, with the progress line showing.
  EXPECT_EQ(Row(terminal_->ScreenAtKey(28), 19), "                       Modifying file.....");
  EXPECT_EQ(terminal_->timeouts()[28], std::chrono::milliseconds(3000));

  const Screen& complete = terminal_->ScreenAtKey(29);
  EXPECT_EQ(Row(complete, 2), "                      ║     Installation Complete     ║");
  EXPECT_EQ(AttributeRow(complete, 2), "02: 07x22 1Ex33 07x25");
  EXPECT_EQ(Row(complete, 6), "                       Thank you for choosing  BLARON!  !");
  EXPECT_EQ(Row(complete, 10), "          ordering information are available at  www.blaron.example.com");
  // The 39-character sentence in one attribute, then the 22-character address from column 49 in
  // another.
  EXPECT_EQ(AttributeRow(complete, 10), "10: 07x10 0Fx39 0Ex22 07x9");
  EXPECT_EQ(Row(complete, 18), "                         Press any key to continue....");
  const Screen& important = terminal_->ScreenAtKey(30);
  EXPECT_EQ(Row(important, 9), "                                  IMPORTANT");
  EXPECT_EQ(AttributeRow(important, 9), "09: 07x15 8Fx28 07x37");
  EXPECT_EQ(Row(important, 12), "               you are NOT loading a Netware shell (VLM or NETX).");
  EXPECT_EQ(Row(shown(), 9), "          BLARON! was written by a network administrator for");
  EXPECT_EQ(Row(shown(), 17), "                        your pager remain silent.");
  EXPECT_EQ(Row(shown(), 19), "");
  // The start-up file was modified, so MODAE is Y and the "to start" line is chosen; it is 49
  // characters, matching the 0Fx49 run below.
  EXPECT_EQ(Row(shown(), 22), "  COLD-boot (turn off/on) system to start BLARON!");
  EXPECT_EQ(AttributeRow(shown(), 22), "22: 0Fx49 07x31");

  // Each screen whole, so that nothing stray sits on a row checked above by
  // parts only.
  const struct {
    std::size_t key;
    const char* golden;
  } kScreens[] = {{0, "fresh_1_copy_question"},    {1, "fresh_2_paging_question"}, {2, "fresh_3_modem_port"},
                  {6, "fresh_4_power_monitoring"}, {8, "fresh_5_site_contact"},    {27, "fresh_6_startup_question"},
                  {28, "fresh_7_modifying"},       {29, "fresh_8_complete"},       {30, "fresh_9_important"}};
  for (const auto& screen : kScreens) {
    SCOPED_TRACE(screen.golden);
    EXPECT_TRUE(ScreenMatchesGolden(terminal_->ScreenAtKey(screen.key), screen.golden));
  }
  // The last screen follows no key, so it is checked from the terminal's final screen.
  EXPECT_TRUE(ScreenMatchesGolden(shown(), "fresh_10_last_notice"));

  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARONS.EXE"), "dist BLARONS.EXE");
  // Choosing paging turns PDISABLE from Y to N, and each other record takes its typed answer.
  EXPECT_EQ(Installed("PDISABLE"), "N");
  EXPECT_EQ(Installed("COMMPORT"), "1");
  EXPECT_EQ(Installed("DPREFIX"), "9");
  EXPECT_EQ(Installed("POCHECK"), "N");
  EXPECT_EQ(Installed("ECNAME"), "Pat Smith");
  EXPECT_EQ(Installed("ECPAGER"), "5551234");
  // A record no write touches keeps its value.
  EXPECT_EQ(Installed("OTHER"), "kept");
  // The backup holds the start-up file as it was before the change.
  EXPECT_EQ(files_.Content(kStartupBackup), "@ECHO OFF\r\nREM END\r\n");
  // The new start-up file is the old text followed by the added lines and a final byte.
  EXPECT_EQ(files_.Content(kStartupFile), std::string("@ECHO OFF\r\nREM END\r\n") + std::string(kNewLine) + "\x1A");
}

TEST_F(InstallStagesTest, AMissingFileEndsTheRunWithTheMessageAndTouchesNothing) {
  // One required file missing makes the distribution check fail before anything is asked.
  files_.Remove("DOWNLOG.DAT");
  // No keys are given: the run ends on the message without reading any.
  EXPECT_EQ(Run({}), 0);
  const char* rows[] = {"",
                        "",
                        "One of the  BLARON!  files is missing.",
                        "The installation cannot be completed.",
                        "",
                        "Make sure you are in the temporary",
                        "directory containing the extracted",
                        "BLARON! files before you run INSTALL.",
                        "",
                        "Obtain a new copy of the distribution",
                        "file from",
                        "www.blaron.example.com",
                        "",
                        "",
                        "",
                        ""};
  // Sixteen rows: the message itself and the blank rows before and after it.
  for (int r = 0; r < 16; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Row(shown(), r), rows[r]);
  }
  // Row 5's 34 characters are set apart, as is the 22-character address on row 11.
  EXPECT_EQ(AttributeRow(shown(), 5), "05: 0Fx34 07x46");
  EXPECT_EQ(AttributeRow(shown(), 11), "11: 0Ex22 07x58");
  EXPECT_EQ(shown().cursor_row(), 14);
  // One beep, from the bell line at the top of the message.
  EXPECT_EQ(terminal_->beeps(), 1);
  EXPECT_TRUE(ScreenMatchesGolden(shown(), "missing_file"));
  EXPECT_FALSE(files_.DirectoryExists("C:\\BLARON"));
}

TEST_F(InstallStagesTest, AnAnswerOtherThanYAbortsWithATone) {
  // A 7 confirmed with Enter is taken as the copy answer and, not being Y, ends the run.
  EXPECT_EQ(Run(Script({Typed("7"), {kEnter}})), 0);
  EXPECT_EQ(Row(shown(), 1), "Installation aborted");
  EXPECT_EQ(AttributeRow(shown(), 1), "01: 0Fx20 07x60");
  EXPECT_TRUE(ScreenMatchesGolden(shown(), "aborted"));
  EXPECT_EQ(shown().cursor_row(), 3);
  // Exactly one tone, the 400 of the abort screen.
  EXPECT_EQ(speaker_.Tones(), std::vector<int>{400});
  EXPECT_FALSE(files_.DirectoryExists("C:\\BLARON"));
}

TEST_F(InstallStagesTest, KeepingTheDataOfAnEarlierInstallationSkipsTheDefaults) {
  // An installed table makes the copy stage find an earlier installation and ask about its data.
  files_.AddDirectory("C:\\BLARON");
  files_.AddFile(kConfigTable, "old table");
  files_.AddFile("C:\\BLARON\\BLARONS.EXE", "old program");
  // After the y answer only the two completion keys follow: no key goes to the defaults dialogue,
  // and without a start-up file no start-up question is asked.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("x"), {kEnter}, Typed("y"), {kEnter}, Typed("ab")})), 0);

  const Screen& box = terminal_->ScreenAtKey(1);
  // The frame starts at column 15; the text beside it on rows 8 and 9 is the copy screen's own,
  // still showing around the box.
  EXPECT_EQ(Row(box, 5).substr(15), "╔════════════════════════════════════════════╗");
  EXPECT_EQ(Row(box, 6).substr(15), "║       EXISTING INSTALLATION DETECTED       ║");
  EXPECT_EQ(Row(box, 8).substr(10), "direc║   Do you want to SAVE your existing data   ║.");
  EXPECT_EQ(Row(box, 9).substr(10), "You w║   and configuration files ? (Y/N)  Y       ║t");
  // 15 + 37 + 1 + 8 + 19 = 80: the one-place answer field sits at column 52 inside the box.
  EXPECT_EQ(AttributeRow(box, 9), "09: 07x15 4Fx37 70x1 4Fx8 07x19");
  EXPECT_EQ(Row(box, 18), "                       COPYING FILES...");
  EXPECT_TRUE(ScreenMatchesGolden(box, "existing_installation"));
  // A confirmed X stays: the answer must be Y or N.
  EXPECT_EQ(Row(terminal_->ScreenAtKey(3), 9).substr(10), "You w║   and configuration files ? (Y/N)  X       ║t");
  // Keeping the data leaves the old table while the program file is replaced by the
  // distribution's.
  EXPECT_EQ(files_.Content(kConfigTable), "old table");
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARONS.EXE"), "dist BLARONS.EXE");
  // No start-up file was modified, so the closing line is the "before running" one.
  EXPECT_EQ(Row(shown(), 22), "  COLD boot (turn off/on) system before running BLARON!");
}

TEST_F(InstallStagesTest, AnEarlierInstallationThatCouldNotBeLookedForIsAskedAbout) {
  files_.AddDirectory("C:\\BLARON");
  files_.AddFile(kConfigTable, "old table");
  // The lookup fails with a DOS error, so an alert is raised before the copy.
  files_.lookup_errors[kConfigTable] = dos_error::kTooManyOpenFiles;
  // Copy Y; the alert's Default; keep the data; Default again for the
  // keep-data copy's own test, which then leaves the table alone.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("d"), Typed("y"), {kEnter}, Typed("d"), Typed("ab")})), 0);
  const Screen& alert = terminal_->ScreenAtKey(1);
  EXPECT_THAT(alert.ToString(), HasSubstr("Error BASE/2012  Open error: C:\\BLARON\\BLARON.CFG"));
  EXPECT_THAT(alert.ToString(), HasSubstr("(DOS Error 4)"));
  EXPECT_THAT(alert.ToString(), HasSubstr("Quit    Retry    Default"));
  EXPECT_THAT(terminal_->ScreenAtKey(2).ToString(), HasSubstr("EXISTING INSTALLATION DETECTED"));
  // Asked about and kept, the old table is not replaced.
  EXPECT_EQ(files_.Content(kConfigTable), "old table");
}

TEST_F(InstallStagesTest, AStartupFileThatCouldNotBeLookedForIsLeftAloneAfterTheAlert) {
  files_.AddFile(kStartupFile, "REM\r\n");
  // The lookup of the start-up file fails; Default then counts it as missing.
  files_.lookup_errors[kStartupFile] = dos_error::kGeneralFailure;
  // Copy Y, paging N, the alert's Default, then the completion keys.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("n"), {kEnter}, Typed("d"), Typed("xy")})), 0);
  // The alert is on the screen when the fourth key, d, is taken.
  EXPECT_THAT(terminal_->ScreenAtKey(3).ToString(), HasSubstr("Open error: C:\\AUTOEXEC.BAT"));
  // No start-up question is asked after the alert, so the script ends with the completion keys.
  EXPECT_EQ(terminal_->keys_left(), 0u);
  EXPECT_EQ(files_.Content(kStartupFile), "REM\r\n");
  EXPECT_EQ(Row(shown(), 22), "  COLD boot (turn off/on) system before running BLARON!");
}

TEST_F(InstallStagesTest, AStartupFileThatCannotBeOpenedGoesToTheAlertAndIsLeftAlone) {
  files_.AddFile(kStartupFile, "REM\r\n");
  // The lookup succeeds but opening fails, so the file counts as present and the read raises the
  // alert.
  files_.open_errors[kStartupFile] = dos_error::kGeneralFailure;
  // Copy Y, paging N; Retry once, then Default; the completion keys.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("n"), {kEnter}, Typed("rd"), Typed("xy")})), 0);
  const Screen& alert = terminal_->ScreenAtKey(3);
  EXPECT_THAT(alert.ToString(), HasSubstr("Error BASE/2012  Open error: C:\\AUTOEXEC.BAT"));
  EXPECT_THAT(alert.ToString(), HasSubstr("(DOS Error 31)"));
  // Retry raises the same alert again, unchanged.
  EXPECT_EQ(terminal_->ScreenAtKey(4).ToString(), alert.ToString());
  EXPECT_EQ(terminal_->keys_left(), 0u);
  EXPECT_EQ(files_.Content(kStartupFile), "REM\r\n");
  // The read failed before any backup step, so none was made.
  EXPECT_EQ(files_.Content(kStartupBackup), std::nullopt);
}

TEST_F(InstallStagesTest, MissingRecordsGiveTheFatalErrorScreenWithTheLastNumber) {
  DbfBuilder table;
  // The table lacks COMMPORT, ECNAME and OTHER, so a search fails and the fatal screen is shown.
  table.Add({"PDISABLE", "Y"}).Add({"DPREFIX", ""}).Add({"POCHECK", "N"}).Add({"ECPAGER", ""});
  files_.AddFile("BLARON.CFG", table.Build());
  // After the fatal screen no completion keys follow; the run ends there.
  EXPECT_EQ(Run(Script({{kEnter, kEnter, kEnter, kEnter, kEnter}, Typed("Jo"), {kEnter, kEnter, kEnter}})), 0);
  EXPECT_EQ(Row(shown(), 3), "A fatal error occured while trying to update");
  EXPECT_EQ(Row(shown(), 8), "by uncompressing the distribution file.");
  EXPECT_EQ(Row(shown(), 10), "Error number: 4");
  // The whole 80-column error row in one attribute.
  EXPECT_EQ(AttributeRow(shown(), 10), "10: 0Fx80");
  EXPECT_TRUE(ScreenMatchesGolden(shown(), "fatal_error_4"));
  // The three bells at the end of the fatal screen.
  EXPECT_EQ(terminal_->beeps(), 3);
  // A write made before the failing search stays in the table.
  EXPECT_EQ(Installed("PDISABLE"), "N");
}

TEST_F(InstallStagesTest, ATableHeldByAnotherProgramGivesTwoAlertsPerSearchThenNumber7) {
  files_.Find("BLARON.CFG")->held_by_other = true;
  // Copy Y, paging N; the copy of the held BLARON.CFG is skipped silently,
  // so the table on C: is missing: make it present and held instead.
  files_.AddDirectory("C:\\BLARON");
  files_.AddFile(kConfigTable, ConfigTable().Build());
  files_.Find(kConfigTable)->held_by_other = true;
  // The two d answers, at keys 5 and 6, take Default on each alert of the same search; the writes
  // then end with error number 7.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("n"), {kEnter}, Typed("n"), {kEnter}, Typed("dd")})), 0);
  const Screen& first = terminal_->ScreenAtKey(5);
  const Screen& second = terminal_->ScreenAtKey(6);
  EXPECT_THAT(first.ToString(), HasSubstr("Error DBCMD/2001  Workarea not in use: __DBLOCATE"));
  // This alert offers no Retry.
  EXPECT_THAT(first.ToString(), HasSubstr("Quit    Default"));
  EXPECT_THAT(second.ToString(), HasSubstr("Error DBCMD/2001  Workarea not in use: DBGOTOP"));
  EXPECT_TRUE(ScreenMatchesGolden(first, "held_table_alert"));
  EXPECT_EQ(Row(shown(), 10), "Error number: 7");
}

TEST_F(InstallStagesTest, ACopyWhoseSourceVanishedIsRetriedThenGivenUp) {
  // An extra file that is not required is added; it is copied as usual.
  files_.AddFile("QUORIX.EXE", "dist QUORIX.EXE");
  // The distribution check sees SRVLIST.EXE; by the copy it is gone.
  files_.open_errors["SRVLIST.EXE"] = dos_error::kFileNotFound;
  EXPECT_EQ(Run(Script({{kEnter}, Typed("rd"), Typed("n"), {kEnter}, Typed("n"), {kEnter}, Typed("xy")})), 0);
  const Screen& alert = terminal_->ScreenAtKey(1);
  EXPECT_THAT(alert.ToString(), HasSubstr("Error BASE/2012  Open error: SRVLIST.EXE"));
  EXPECT_THAT(alert.ToString(), HasSubstr("(DOS Error 2)"));
  EXPECT_THAT(alert.ToString(), HasSubstr("Quit    Retry    Default"));
  EXPECT_TRUE(ScreenMatchesGolden(alert, "vanished_source_alert"));
  // Retry raises the same alert again; Default then gives up this one file.
  EXPECT_EQ(terminal_->ScreenAtKey(2).ToString(), alert.ToString());
  EXPECT_EQ(files_.Find("C:\\BLARON\\SRVLIST.EXE"), nullptr);
  // Giving up one file does not stop the other copies.
  EXPECT_EQ(files_.Content("C:\\BLARON\\QUORIX.EXE"), "dist QUORIX.EXE");
  // Paging was declined, so PDISABLE keeps its Y.
  EXPECT_EQ(Installed("PDISABLE"), "Y");
}

TEST_F(InstallStagesTest, AStartupFileThatCannotBeWrittenGivesTheFailureLines) {
  files_.AddFile(kStartupFile, "REM\r\n");
  // A read-only start-up file can be read and backed up, but not rewritten.
  files_.Find(kStartupFile)->read_only = true;
  // The space ends the three-second wait; x and y are the completion keys.
  EXPECT_EQ(Run(Script({{kEnter}, Typed("n"), {kEnter}, {kEnter}, Typed(" xy")})), 0);
  const Screen& failed = terminal_->ScreenAtKey(4);
  EXPECT_EQ(Row(failed, 19), "                 FILE MODIFCATION FAILED !");
  EXPECT_EQ(Row(failed, 20), "                 File will have to be modified manually");
  EXPECT_TRUE(ScreenMatchesGolden(failed, "startup_file_failed"));
  // Three bells from the failure lines and one from the completion screen.
  EXPECT_EQ(terminal_->beeps(), 4);
  EXPECT_EQ(files_.Content(kStartupFile), "REM\r\n");
  EXPECT_EQ(files_.Content(kStartupBackup), "REM\r\n");
  // MODAE stays Y after a failed write, so the "to start" line still shows.
  EXPECT_EQ(Row(shown(), 22), "  COLD-boot (turn off/on) system to start BLARON!");
}

TEST_F(InstallStagesTest, AStartupFileThatNamesThePackageOrCannotBeReadIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(FakeDosFileService&)> arrange;
  };
  // Each case gets its own file service, so no state carries over to the next case.
  const Case cases[] = {
      {"names the package", [](FakeDosFileService& f) { f.AddFile(kStartupFile, "rem blaron\r\n"); }},
      {"cannot be read",
       [](FakeDosFileService& f) {
         f.AddFile(kStartupFile, "REM\r\n");
         // Held by another program, the file is found but cannot be read.
         f.Find(kStartupFile)->held_by_other = true;
       }},
      {"missing", [](FakeDosFileService&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFileService files;
    for (const char* name : kRequiredFiles) files.AddFile(name, "x");
    files.AddFile("BLARON.CFG", ConfigTable().Build());
    c.arrange(files);
    auto before = files.Content(kStartupFile);
    // Copy Y, paging N, then the two completion keys: none of the cases asks the start-up
    // question.
    HeadlessTerminal terminal(Script({{kEnter}, Typed("n"), {kEnter}, Typed("xy")}));
    Ui ui(terminal, speaker_);
    CallTrace trace;
    ErrorHandler errors(ui, trace);
    InstallStages stages(files, calendar_);
    EXPECT_EQ(RunBlsetup(ui, errors, trace, stages), 0);
    EXPECT_EQ(terminal.keys_left(), 0u);
    // The file is unchanged, or still absent in the missing case.
    EXPECT_EQ(files.Content(kStartupFile), before);
    EXPECT_EQ(files.Content(kStartupBackup), std::nullopt);
    EXPECT_EQ(Row(terminal.presented(), 22), "  COLD boot (turn off/on) system before running BLARON!");
  }
}

TEST_F(InstallStagesTest, TheDefaultsDialogueKeepsEachAnswerWithinItsField) {
  const Key kUp = Key::Of(KeyCode::kUp);
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string port, prefix, name_in, pager, access;
  };
  // An untouched name field is 26 blanks wide.
  const std::string no_name(26, ' ');
  // Each case gives its keys and the five fields as padded to their widths; PORTIN starts as 2.
  const Case cases[] = {
      {"defaults kept", Script({{kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter}}), "2", "  ", no_name,
       std::string(14, ' '), "     "},
      {"port 3 is refused, 1 taken; one digit of prefix",
       Script({{kEnter},
               Typed("3"),
               {kEnter},
               Typed("1"),
               {kEnter},
               Typed("9"),
               {kEnter},
               {kEnter},
               {kEnter, kEnter, kEnter}}),
       "1", "9 ", no_name, std::string(14, ' '), "     "},
      {"up from the prefix goes back to the port, whose condition applies again",
       Script({{kEnter, kEnter},
               {kUp},
               Typed("4"),
               {kEnter},
               Typed("2"),
               {kEnter},
               {kEnter},
               {kEnter},
               {kEnter, kEnter, kEnter}}),
       "2", "  ", no_name, std::string(14, ' '), "     "},
      {"letters do not enter the pager; the name takes exactly 26 characters",
       Script({{kEnter, kEnter, kEnter, kEnter},
               Typed("ABCDEFGHIJKLMNOPQRSTUVWXYZ123"),
               {kEnter},
               Typed("55x5-1"),
               {kEnter},
               Typed("a12"),
               {kEnter}}),
       "2", "  ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "5551          ", "12   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessTerminal terminal(c.keys);
    Ui ui(terminal, speaker_);
    CallTrace trace;
    ErrorHandler errors(ui, trace);
    TraceLevel blsetup(trace, "BLSETUP");
    Installation run{ui, errors, trace, blsetup, {}};
    InstallStages stages(files_, calendar_);
    stages.DefaultsDialogue(run);
    EXPECT_EQ(terminal.keys_left(), 0u);
    EXPECT_EQ(run.vars.PORTIN, c.port);
    EXPECT_EQ(run.vars.PREIN, c.prefix);
    EXPECT_EQ(run.vars.ECNAMEIN, c.name_in);
    EXPECT_EQ(run.vars.ECPAGEIN, c.pager);
    EXPECT_EQ(run.vars.ECACIN, c.access);
    // The work area is empty at the end; the title and the notice stay.
    EXPECT_EQ(Row(terminal.presented(), 6), "        Information entered here can be changed in BLARON! (F7 key).");
    // The work area rows 7 to 22 are empty, while the notice on row 6 stays.
    for (int r = 7; r <= 22; ++r) EXPECT_EQ(Row(terminal.presented(), r), "") << r;
    EXPECT_TRUE(ScreenMatchesGolden(terminal.presented(), "defaults_work_area_cleared"));
  }
}

TEST_F(InstallStagesTest, DecliningPagingAsksNothingElseAndClearsTheWorkArea) {
  // A typed n is stored upper-cased as N, and no other question follows.
  HeadlessTerminal terminal(Script({Typed("n"), {kEnter}}));
  Ui ui(terminal, speaker_);
  CallTrace trace;
  ErrorHandler errors(ui, trace);
  TraceLevel blsetup(trace, "BLSETUP");
  Installation run{ui, errors, trace, blsetup, {}};
  InstallStages stages(files_, calendar_);
  stages.DefaultsDialogue(run);
  EXPECT_EQ(run.vars.PAGFUNIN, "N");
  EXPECT_EQ(terminal.keys_left(), 0u);
  // The same screen as at the end of the paging branch.
  for (int r = 7; r <= 22; ++r) EXPECT_EQ(Row(terminal.presented(), r), "") << r;
  // The same screen as at the end of the paging branch.
  EXPECT_TRUE(ScreenMatchesGolden(terminal.presented(), "defaults_work_area_cleared"));
}

// The main line calls a stage without marking anything: a stage that left its
// first statement to the caller would show the statement before it in the
// call trace of an error it raises there.
TEST_F(InstallStagesTest, AStageMarksItsOwnFirstStatement) {
  const struct {
    const char* name;
    void (InstallStages::*stage)(Installation&);
    int statement;
  } cases[] = {
      {"distribution check", &InstallStages::DistributionCheck, statement::kDistributionCheck},
      {"abort screen", &InstallStages::AbortScreen, statement::kAbortScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessTerminal terminal({});
    Ui ui(terminal, speaker_);
    CallTrace trace;
    ErrorHandler errors(ui, trace);
    // The level starts at statement 0, so a mark made by the stage can be told from none.
    TraceLevel blsetup(trace, "BLSETUP", 0);
    Installation run{ui, errors, trace, blsetup, {}};
    InstallStages stages(files_, calendar_);
    (stages.*c.stage)(run);
    // The first active level is the run's BLSETUP level, which the stage must have marked itself.
    EXPECT_EQ(trace.ActiveLevels().front().line, c.statement);
  }
}

}  // namespace
}  // namespace installer
