#include "installer/blsetup.h"

#include "installer/statement_numbers.h"

namespace installer {
namespace {

// Normal end: after the completion screens and after the abort screen.
int NormalEnd(Installation& run, Stages& stages) {
  run.blsetup.SetLine(statement::kNormalEnd);
  stages.CloseTables(run);
  run.ui.SetDefaultColour();
  run.ui.CursorOn();
  run.ui.RestoreTerminal();
  return 0;
}

}  // namespace

int RunBlsetup(Ui& ui, ErrorHandler& errors, CallTrace& trace, Stages& stages) {
  TraceLevel blsetup(trace, "BLSETUP", statement::kStartUp);
  Installation run{ui, errors, trace, blsetup, {}};

  // Start-up, the statement the level begins at. The read has no status
  // text, fields are left only by a key and Esc does nothing in a read: that
  // is how Ui::Read always behaves.
  stages.CloseTables(run);
  ui.Clear();
  run.vars = InstallerVariables{};

  stages.DistributionCheck(run);
  if (run.vars.FILEMISS == 1) {
    ui.RestoreTerminal();
    return 0;
  }

  stages.CopyQuestion(run);
  if (run.vars.COPYOK != "Y") {
    stages.AbortScreen(run);
    return NormalEnd(run, stages);
  }

  stages.CopyFiles(run);

  if (run.vars.BLEXIST == 0 || run.vars.SAVOLD == "N") {
    stages.DefaultsDialogue(run);
    stages.UpdateConfiguration(run);
    if (run.vars.ERRORFLAG > 0) {
      ui.RestoreTerminal();
      return 0;
    }
  }

  stages.StartupFile(run);
  stages.Completion(run);
  return NormalEnd(run, stages);
}

}  // namespace installer
