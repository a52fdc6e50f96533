/*
 * Implements the installer's screen stages over a Ui, a DOS file service and the run's
 * InstallerVariables. Each stage first marks its own statement number on the run's trace level, so
 * an alert raised inside it is traced to that step. It then draws its text, asks its questions
 * into the variables, and hands file work to helpers: the distribution check, package copy,
 * configuration writes and start-up text. Later stages read answers stored by earlier ones:
 * BLEXIST and SAVOLD choose the copy variant, PAGFUNIN gates the defaults questions and the
 * progress line, and MODAE chooses the closing boot line. The error sink and the table work area
 * are built on first use and kept for the rest of the run.
 */
#include "installer/install_stages.h"

#include "installer/files/config_update.h"
#include "installer/files/file_lookup.h"
#include "installer/files/install_plan.h"
#include "installer/files/package_copy.h"
#include "installer/files/startup_file.h"
#include "installer/statement_numbers.h"

namespace installer {
namespace {

// Written as a console line it rings the terminal bell; the tests count each one as a beep.
constexpr const char* kBell = "\a";

// Rows 7 to 22, columns 5 to 75: where the defaults dialogue asks.
void ClearWorkArea(Ui& ui) { ui.ClearRegion(7, 5, 22, 75); }

// Condition for the port field: only the exact texts "1" or "2" pass, so the tests' typed 3 or 4
// is refused and the field stays open.
bool IsPort1Or2(const std::string& text) { return text == "1" || text == "2"; }

}  // namespace

// Built from the first run passed in, then reused by every stage; a later call with another
// Installation still gets this same sink.
ErrorSink& InstallStages::Sink(Installation& run) {
  if (!sink_) sink_ = std::make_unique<AlertErrorSink>(run.errors, run.trace);
  return *sink_;
}

// The work area is built on first use over the file service, the calendar and the sink, and
// calling Sink here creates the sink first if no stage has done so.
WorkArea& InstallStages::Table(Installation& run) {
  if (!table_) table_ = std::make_unique<WorkArea>(files_, calendar_, Sink(run));
  return *table_;
}

// Goes through Table, so if no stage opened the work area it is created here only to be closed.
void InstallStages::CloseTables(Installation& run) { Table(run).CloseAll(); }

void InstallStages::DistributionCheck(Installation& run) {
  Ui& ui = run.ui;
  run.blsetup.SetLine(statement::kDistributionCheck);
  // FILEMISS is only ever set here, never cleared; the message below shows whenever it is 1, and
  // the run's caller decides what follows.
  if (DistributionIncomplete(files_, Sink(run))) run.vars.FILEMISS = 1;
  if (run.vars.FILEMISS != 1) return;

  ui.SetDefaultColour();
  ui.ConsoleLine(kBell);
  ui.ConsoleLine("One of the  BLARON!  files is missing.");
  ui.ConsoleLine("The installation cannot be completed.");
  ui.ConsoleLine(" ");
  ui.SetColour("W+/N");
  ui.ConsoleLine("Make sure you are in the temporary");
  ui.ConsoleLine("directory containing the extracted");
  ui.ConsoleLine("BLARON! files before you run INSTALL.");
  ui.ConsoleLine(" ");
  ui.SetDefaultColour();
  ui.ConsoleLine("Obtain a new copy of the distribution");
  ui.ConsoleLine("file from");
  ui.SetColour("GR+/N");
  ui.ConsoleLine(kMakerWebAddress);
  ui.SetDefaultColour();
  for (int i = 0; i < 3; ++i) ui.ConsoleLine(" ");
}

void InstallStages::CopyQuestion(Installation& run) {
  Ui& ui = run.ui;
  run.blsetup.SetLine(statement::kCopyQuestion);
  ui.TitleBlock("   Part 1 - File Copy");
  ui.SetDefaultColour();
  ui.Say(7, 10, "The installation program will create a \\BLARON");
  ui.Say(8, 10, "directory on your C: drive and copy the files to it.");
  ui.Say(9, 10, "You will also be asked to enter some initial default");
  ui.Say(10, 10, "values to configure the program.");
  // With only_yes_no false any typed key stands as the answer in COPYOK; the tests' answer 7 is
  // taken and leads to the abort screen.
  ui.AskYesNo(16, 10, "Is it OK to copy the files now ?  (Y/N) ", &run.vars.COPYOK, /*only_yes_no=*/false);
}

void InstallStages::AbortScreen(Installation& run) {
  Ui& ui = run.ui;
  run.blsetup.SetLine(statement::kAbortScreen);
  ui.Clear();
  ui.SetColour("W+/N");
  ui.ConsoleLine("Installation aborted");
  ui.SetDefaultColour();
  ui.ConsoleLine(" ");
  // The tests record this one tone as the single frequency 400.
  ui.Tone(400, 6);
  ui.ConsoleLine(" ");
}

void InstallStages::CopyFiles(Installation& run) {
  Ui& ui = run.ui;
  InstallerVariables& vars = run.vars;
  run.blsetup.SetLine(statement::kCopyingFiles);
  ui.SetColour("W+/N");
  ui.Say(18, 10, "             COPYING FILES...");
  ui.SetDefaultColour();

  run.blsetup.SetLine(statement::kExistingInstallation);
  // Not knowing counts as an earlier installation: its data is then
  // replaced only after the question.
  if (FileExistsForStep(files_, Sink(run), kConfigTable, /*when_given_up=*/true)) vars.BLEXIST = 1;
  if (vars.BLEXIST == 1) {
    run.blsetup.SetLine(statement::kSaveQuestion);
    // The box is drawn over the copy screen and the snapshot put back after the answer, so the
    // COPYING FILES line and the text around the box stay as they were.
    ScreenSnapshot saved = ui.SaveScreen();
    ui.SetColour("W+/R");
    ui.ClearRegion(5, 15, 10, 60);
    ui.Frame(5, 15, 10, 60, FrameStyle::kDouble);
    ui.Say(6, 23, "EXISTING INSTALLATION DETECTED");
    ui.Say(8, 19, "Do you want to SAVE your existing data");
    ui.Say(9, 19, "and configuration files ? (Y/N) ");
    // Typed letters show upper-cased; the field holds until IsYesOrNo passes, so a confirmed X
    // stays in the box until Y or N is given.
    ui.Field(9, 52, &vars.SAVOLD, "!", IsYesOrNo);
    ui.Read();
    ui.SetDefaultColour();
    ui.RestoreScreen(saved);
  }

  run.blsetup.SetLine(statement::kMakeDirectory);
  // BLEXIST and SAVOLD choose how the copy treats an earlier installation's data, so they must be
  // settled above. The callback marks one statement per copied file by its order, so an alert
  // during a copy names that file's step.
  CopyPackage(files_, Sink(run), ChooseCopyVariant(vars.BLEXIST, vars.SAVOLD),
              [&](std::size_t order) { run.blsetup.SetLine(statement::Copy(order)); });
}

void InstallStages::DefaultsDialogue(Installation& run) {
  Ui& ui = run.ui;
  InstallerVariables& vars = run.vars;
  run.blsetup.SetLine(statement::kDefaultsDialogue);
  ui.TitleBlock("   Part 2 - Defaults");
  ui.SetColour("GR+/N");
  ui.Say(6, 8, "Information entered here can be changed in BLARON! (F7 key).");
  ui.SetDefaultColour();
  ui.Say(8, 10, "In order to utilize the paging function, an internal");
  ui.Say(9, 10, "or external modem must be installed and attached to,");
  ui.Say(10, 10, "or configured as, either COM1 or COM2.");
  ui.AskYesNo(12, 10, "Do you want to utilize the paging function ? (Y/N) ", &vars.PAGFUNIN);
  // Cleared on both branches, so declining paging leaves the same screen as finishing the whole
  // dialogue; the tests match both against one golden screen.
  ClearWorkArea(ui);
  if (vars.PAGFUNIN != "Y") return;

  run.blsetup.SetLine(statement::kPortAndPrefix);
  ui.Say(9, 10, "Enter the COM port number of your modem (1/2): ");
  // Picture 9 takes digits only, and IsPort1Or2 then refuses any digit but 1 or 2.
  ui.Field(9, 58, &vars.PORTIN, "9", IsPort1Or2);
  ui.Say(12, 10, "Does the telephone line this modem will be");
  ui.Say(13, 10, "connected to require a \"dial prefix\" in order");
  ui.Say(14, 10, "to get an outside line ?  (Ex: 9)");
  ui.Say(16, 10, "If so, enter the the dial prefix number: ");
  // Two places with no condition, so a blank entry is kept as two spaces and a single digit is
  // padded, as in "9 ".
  ui.Field(16, 52, &vars.PREIN, "99");
  ui.Say(17, 10, "(If not, leave blank and press Enter)");
  // One Read serves both fields, so Up from the prefix returns to the port, and the port's
  // condition applies again when it is left.
  ui.Read();

  run.blsetup.SetLine(statement::kPowerMonitoring);
  ClearWorkArea(ui);
  ui.Say(8, 10, "In order to utilize power monitoring, a printer");
  ui.Say(9, 10, "must be attached locally to the LPT1 port and");
  ui.Say(10, 10, "powered on at all times with paper loaded.");
  ui.AskYesNo(12, 10, "Do you want to utilize power monitoring ? (Y/N) ", &vars.PODETECTIN);
  ClearWorkArea(ui);

  run.blsetup.SetLine(statement::kSiteContact);
  ui.Say(9, 10, "Enter name of site contact: ");
  // No picture: in the tests the field takes at most 26 characters of a longer typed name.
  ui.Field(9, 39, &vars.ECNAMEIN);
  ui.Say(12, 10, "Enter pager information for the site contact:");
  ui.Say(14, 10, "    Pager Number         Access Code (if needed)");
  // Digit pictures of 14 and 5 places; typed letters and dashes do not enter, so 55x5-1 gives
  // 5551.
  ui.Field(15, 13, &vars.ECPAGEIN, "99999999999999");
  ui.Field(15, 38, &vars.ECACIN, "99999");
  ui.Read();
  ClearWorkArea(ui);
}

void InstallStages::UpdateConfiguration(Installation& run) {
  Ui& ui = run.ui;
  InstallerVariables& vars = run.vars;
  WorkArea& table = Table(run);
  run.blsetup.SetLine(statement::kUpdatingConfiguration);
  // The progress line shows only after paging was chosen; the configuration writes run either way.
  if (vars.PAGFUNIN == "Y") {
    ui.SetColour("W+/N");
    ui.Say(12, 26, "Updating configuration....");
  }
  run.blsetup.SetLine(statement::kUseTable);
  table.Use(kConfigTable);
  // ApplyConfigWrites returns 0 or an error number, kept in ERRORFLAG for the screen below. The
  // callback marks a search or a value-write statement for each write index, so an alert is traced
  // to the exact write. The tests see 4 for a table missing records and 7 for one held by another
  // program.
  vars.ERRORFLAG = ApplyConfigWrites(table, ConfigWrites(vars), [&](int write, bool value_write) {
    run.blsetup.SetLine(value_write ? statement::ConfigValueWrite(write) : statement::ConfigSearch(write));
  });

  if (vars.ERRORFLAG > 0) {
    run.blsetup.SetLine(statement::kFatalErrorScreen);
    ui.Clear();
    ui.ConsoleLine(" ");
    ui.ConsoleLine(" ");
    ui.SetColour("W+/N");
    ui.ConsoleLine("A fatal error occured while trying to update");
    ui.ConsoleLine("the configuration file.");
    ui.ConsoleLine(" ");
    ui.ConsoleLine("The file may be corrupt.");
    ui.ConsoleLine("Restore it from a backup or obtain a new copy");
    ui.ConsoleLine("by uncompressing the distribution file.");
    ui.ConsoleLine(" ");
    ui.ConsoleLine("Error number: " + std::to_string(vars.ERRORFLAG));
    for (int i = 0; i < 3; ++i) ui.ConsoleLine(" ");
    for (int i = 0; i < 3; ++i) ui.ConsoleLine(kBell);
  }
  // Reached whether or not the writes failed, so the table is always closed before the stage
  // returns.
  run.blsetup.SetLine(statement::kCloseTable);
  table.CloseAll();
}

void InstallStages::StartupFile(Installation& run) {
  InstallerVariables& vars = run.vars;
  run.blsetup.SetLine(statement::kStartupFileExists);
  // A start-up file that could not be looked for is left alone, as a missing one.
  if (!FileExistsForStep(files_, Sink(run), kStartupFile, /*when_given_up=*/false)) {
    vars.MODAE = 'N';
    return;
  }
  run.blsetup.SetLine(statement::kReadStartupFile);
  TextRead aein = ReadTextFileForStep(files_, Sink(run), kStartupFile);
  if (!aein.readable) {
    // Replacing a file we could not read would lose it: the stage is skipped.
    vars.MODAE = 'N';
    return;
  }
  // Only a result of 0 leads to the offer to modify the file; any other value leaves the file
  // alone with MODAE N.
  vars.ALREADY = static_cast<int>(FindPackageName(aein.text));
  run.blsetup.SetLine(statement::kCallModaefile);
  if (vars.ALREADY == 0) {
    // Setting Y first makes it the answer the question shows, so Enter alone keeps it; MODAEFILE
    // then overwrites MODAE with the user's answer.
    vars.MODAE = 'Y';
    MODAEFILE(run, aein.text);
  } else {
    vars.MODAE = 'N';
  }
}

void InstallStages::MODAEFILE(Installation& run, const std::string& aein) {
  // Opens a nested trace level for this procedure at its first statement; the marks below go to
  // this level and not to run.blsetup.
  TraceLevel level(run.trace, "MODAEFILE", statement::kStartupScreen);
  Ui& ui = run.ui;
  InstallerVariables& vars = run.vars;
  // Starts at 0, so a declined question leaves UDOK 0 without any file being touched.
  vars.UDOK = 0;
  ui.TitleBlock("   Part 3 - Startup");
  ui.SetDefaultColour();
  ui.Say(8, 10, "You now have the option of setting your system");
  ui.Say(9, 10, "to automatically run BLARON! at start-up.  This");
  ui.Say(10, 10, "is recommended so that the system automatically");
  ui.Say(11, 10, "resumes operation after a prolonged power failure.");
  ui.Say(13, 10, "This will add the BLARON commands to the end of");
  ui.Say(14, 10, "the AUTOEXEC.BAT file.  The current file will be");
  ui.Say(15, 10, "saved as AUTOEXEC.BBL (as in Before BLaron).");
  level.SetLine(statement::kModifyQuestion);
  ui.AskYesNo(17, 10, "Do you want to modify AUTOEXEC.BAT ?  (Y/N) ", &vars.MODAE);
  if (vars.MODAE != "Y") return;

  // The result becomes UDOK, where 1 means the file was rewritten. Each reported step (backup,
  // join, write) marks its own statement, so an alert names the step that raised it.
  vars.UDOK = ModifyStartupText(files_, Sink(run), aein, [&](StartupStep step) {
    level.SetLine(step == StartupStep::kBackup ? statement::kBackupCopy
                  : step == StartupStep::kJoin ? statement::kJoinText
                                               : statement::kWriteStartupFile);
  });

  level.SetLine(statement::kModifyResult);
  ui.SetColour("W+/N");
  if (vars.UDOK == 1) {
    ui.Say(19, 10, "             Modifying file.....");
  } else {
    ui.Say(19, 10, "       FILE MODIFCATION FAILED !");
    ui.Say(20, 10, "       File will have to be modified manually");
    // These three bells and the one on the completion screen give the four beeps counted when the
    // file is read-only.
    for (int i = 0; i < 3; ++i) ui.ConsoleLine(kBell);
  }
  ui.SetDefaultColour();
  // The tests see this as a 3000 millisecond key wait that any key ends early.
  ui.WaitKey(3);
}

void InstallStages::Completion(Installation& run) {
  Ui& ui = run.ui;
  run.blsetup.SetLine(statement::kCompletion);
  ui.CursorOff();
  ui.Clear();
  ui.ClearRegion(1, 22, 3, 54);
  ui.SetColour("GR+/B");
  ui.Frame(1, 22, 3, 54, FrameStyle::kDouble);
  ui.Say(2, 23, "     Installation Complete     ");
  ui.ConsoleLine(kBell);
  ui.SetColour("W+/N");
  ui.Say(6, 23, "Thank you for choosing  BLARON!  !");
  ui.Say(9, 10, "Support files, example files, FAQs, technical support, and");
  // The whole row is written in one colour and the address is then rewritten over itself in
  // another. The prefix text is 39 characters, so at column 10 the address starts at column 49 and
  // its 22 characters end at column 70.
  ui.Say(10, 10, std::string("ordering information are available at  ") + kMakerWebAddress);
  ui.SetColour("GR+");
  ui.Say(10, 49, kMakerWebAddress);
  ui.SetColour("W+/N");
  ui.Say(12, 10, "The files have been installed in the C:\\BLARON directory");
  ui.Say(14, 10, "Type in BLARONS at the C:\\BLARON> prompt to run the program");
  ui.Say(16, 10, "Documentation files are BLARONS.DOC and BLARONS.TXT");
  ui.SetDefaultColour();
  ui.CursorOn();
  ui.PressAnyKey(18, 25);

  run.blsetup.SetLine(statement::kImportantNotice);
  ui.ClearRegion(8, 8, 20, 70);
  ui.SetColour("W+*/N");
  ui.Say(9, 15, "                   IMPORTANT");
  ui.SetColour("W+/N");
  ui.Say(11, 15, "Check your C:\\NWCLIENT\\STARTNET.BAT file and make sure");
  ui.Say(12, 15, "you are NOT loading a Netware shell (VLM or NETX).   ");
  ui.Say(14, 15, "If you are, \"rem out\" the VLM or NETX command and");
  ui.Say(15, 15, "reboot the system before running BLARON!");
  ui.Say(17, 15, "See the BLARON! documentation for details.");
  ui.SetDefaultColour();
  ui.PressAnyKey(19, 25);

  run.blsetup.SetLine(statement::kClosingNote);
  ui.ClearRegion(8, 8, 20, 70);
  ui.SetDefaultColour();
  ui.Say(9, 10, "BLARON! was written by a network administrator for");
  ui.Say(10, 10, "network administrators.");
  ui.Say(12, 10, "It is my sincere hope that you not only find this program");
  ui.Say(13, 10, "useful, but valuable, and that it makes your life easier.");
  ui.Say(14, 10, "(Isn't that what computers are supposed to do ?)");
  ui.Say(16, 24, "May your servers stay up and");
  ui.Say(17, 24, "your pager remain silent.");
  ui.SetColour("W+/N");
  // The closing lines follow from row 19, below the note.
  ui.Say(19, 0, "");
  ui.ConsoleLine(" ");
  ui.ConsoleLine(" ");
  // Only a start-up file the user agreed to modify gives the first line; a declined, missing,
  // unreadable or already naming file gives the second.
  ui.ConsoleLine(run.vars.MODAE == "Y" ? "  COLD-boot (turn off/on) system to start BLARON!"
                                       : "  COLD boot (turn off/on) system before running BLARON!");
}

}  // namespace installer
