/*
 * Runs RunBlsetup against a recording fake of Stages to check the main line's branching. In each
 * case one stage sets the variables that choose an end. The test then checks the order of stage
 * calls, that the terminal is restored exactly once, that the trace is empty afterwards and that
 * every stage ran with BLSETUP as the innermost level. A second test checks the variables'
 * starting values, which the branches depend on.
 */
#include "installer/blsetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer/testing/headless_terminal.h"
#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

// Records the order of the stages and lets a test set the variables a
// stage would set.
class RecordingStages final : public Stages {
 public:
  using Effect = std::function<void(InstallerVariables&)>;
  // Stage names in the order they were called.
  std::vector<std::string> calls;
  // Keyed by stage name: what that stage does to the variables when called.
  std::map<std::string, Effect> effects;
  // The innermost trace level's name at each call, so a test can see that no stage runs inside a
  // level of its own.
  std::vector<std::string> levels_seen;

  void CloseTables(Installation& run) override { Record("CloseTables", run); }
  void DistributionCheck(Installation& run) override { Record("DistributionCheck", run); }
  void CopyQuestion(Installation& run) override { Record("CopyQuestion", run); }
  void AbortScreen(Installation& run) override { Record("AbortScreen", run); }
  void CopyFiles(Installation& run) override { Record("CopyFiles", run); }
  void DefaultsDialogue(Installation& run) override { Record("DefaultsDialogue", run); }
  void UpdateConfiguration(Installation& run) override { Record("UpdateConfiguration", run); }
  void StartupFile(Installation& run) override { Record("StartupFile", run); }
  void Completion(Installation& run) override { Record("Completion", run); }

 private:
  // The effect runs after the call is recorded. An effect on CloseTables would be lost at
  // start-up, because RunBlsetup resets run.vars after the first CloseTables.
  void Record(const std::string& name, Installation& run) {
    calls.push_back(name);
    levels_seen.push_back(run.trace.ActiveLevels().front().name);
    if (effects.count(name)) effects[name](run.vars);
  }
};

// A missing file ends right after DistributionCheck, with no closing CloseTables. COPYOK other
// than "Y" goes to AbortScreen and then the normal end. BLEXIST 1 with SAVOLD left at "Y" skips
// the dialogue and the update, while SAVOLD "N" runs them. ERRORFLAG above 0 ends right after
// UpdateConfiguration.
TEST(BlsetupTest, TheStagesRunInOrderAndTheirResultsChooseTheEnd) {
  const struct {
    const char* name;
    std::map<std::string, RecordingStages::Effect> effects;
    std::vector<std::string> calls;
  } cases[] = {
      {"fresh installation",
       {},
       {"CloseTables", "DistributionCheck", "CopyQuestion", "CopyFiles", "DefaultsDialogue", "UpdateConfiguration",
        "StartupFile", "Completion", "CloseTables"}},
      {"a required file is missing",
       {{"DistributionCheck", [](InstallerVariables& v) { v.FILEMISS = 1; }}},
       {"CloseTables", "DistributionCheck"}},
      {"the copy question answered N",
       {{"CopyQuestion", [](InstallerVariables& v) { v.COPYOK = 'N'; }}},
       {"CloseTables", "DistributionCheck", "CopyQuestion", "AbortScreen", "CloseTables"}},
      {"an earlier installation whose data is kept",
       {{"CopyFiles", [](InstallerVariables& v) { v.BLEXIST = 1; }}},
       {"CloseTables", "DistributionCheck", "CopyQuestion", "CopyFiles", "StartupFile", "Completion", "CloseTables"}},
      {"an earlier installation replaced",
       {{"CopyFiles",
         [](InstallerVariables& v) {
           v.BLEXIST = 1;
           v.SAVOLD = 'N';
         }}},
       {"CloseTables", "DistributionCheck", "CopyQuestion", "CopyFiles", "DefaultsDialogue", "UpdateConfiguration",
        "StartupFile", "Completion", "CloseTables"}},
      {"a configuration record is missing",
       {{"UpdateConfiguration", [](InstallerVariables& v) { v.ERRORFLAG = 4; }}},
       {"CloseTables", "DistributionCheck", "CopyQuestion", "CopyFiles", "DefaultsDialogue", "UpdateConfiguration"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessTerminal terminal({});
    RecordingSpeaker speaker;
    Ui ui(terminal, speaker);
    CallTrace trace;
    ErrorHandler errors(ui, trace);
    RecordingStages stages;
    stages.effects = c.effects;
    EXPECT_EQ(RunBlsetup(ui, errors, trace, stages), 0);
    EXPECT_EQ(stages.calls, c.calls);
    // Each end, early or normal, calls RestoreTerminal exactly once.
    EXPECT_EQ(terminal.restores(), 1);
    // The BLSETUP level ends when RunBlsetup returns, leaving the trace empty.
    EXPECT_TRUE(trace.ActiveLevels().empty());
    for (const auto& level : stages.levels_seen) EXPECT_EQ(level, "BLSETUP");
  }
}

// These defaults make a fresh run take the full path: BLEXIST 0 runs the dialogue, and COPYOK "Y"
// goes on to the copy.
TEST(BlsetupTest, TheVariablesStartWithTheirDefaults) {
  const InstallerVariables vars;
  EXPECT_EQ(vars.BLEXIST, 0);
  EXPECT_EQ(vars.SAVOLD, "Y");
  EXPECT_EQ(vars.COPYOK, "Y");
  EXPECT_EQ(vars.PAGFUNIN, "Y");
  EXPECT_EQ(vars.PORTIN, "2");
  EXPECT_EQ(vars.PREIN, "  ");
  EXPECT_EQ(vars.PODETECTIN, "Y");
  EXPECT_EQ(vars.ECNAMEIN, std::string(26, ' '));
  EXPECT_EQ(vars.ECPAGEIN, std::string(14, ' '));
  EXPECT_EQ(vars.ECACIN, std::string(5, ' '));
  EXPECT_EQ(vars.MODAE, "Y");
  // The four counters are checked together through their sum.
  EXPECT_EQ(vars.UDOK + vars.ALREADY + vars.FILEMISS + vars.ERRORFLAG, 0);
}

}  // namespace
}  // namespace installer
