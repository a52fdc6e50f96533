#pragma once
// BLSETUP's main line: start-up, then the stages in their fixed order with
// the early ends that their results choose.
//
// The stages are an interface so that the main line's order can be tested
// with a recording fake; each stage method receives the run's Installation.

#include "installer/alert.h"
#include "installer/call_trace.h"
#include "installer/screen/ui.h"
#include "installer/variables.h"

namespace installer {

// What every stage works with. `blsetup` is the trace level of the main
// procedure BLSETUP: the stages' statements belong to it, and each stage
// marks every one of its statements (statement_numbers.h), its first
// included, with blsetup.SetLine(); the main line marks only its own
// (start-up and the normal end). MODAEFILE enters a level of its own.
struct Installation {
  Ui& ui;
  ErrorHandler& errors;
  CallTrace& trace;
  TraceLevel& blsetup;
  InstallerVariables vars;
};

class Stages {
 public:
  virtual ~Stages() = default;
  // Closes every open table (start-up and the normal end).
  virtual void CloseTables(Installation& run) = 0;
  // Sets FILEMISS; when a file is missing, writes the missing-file message.
  virtual void DistributionCheck(Installation& run) = 0;
  // The "Part 1 - File Copy" screen and the copy question (COPYOK).
  virtual void CopyQuestion(Installation& run) = 0;
  // The abort screen, after a copy question not answered Y.
  virtual void AbortScreen(Installation& run) = 0;
  // "COPYING FILES...", the existing-installation test (BLEXIST), the save
  // question (SAVOLD) and the copy.
  virtual void CopyFiles(Installation& run) = 0;
  virtual void DefaultsDialogue(Installation& run) = 0;
  // Sets ERRORFLAG; when a record was missing, writes the fatal-error lines.
  virtual void UpdateConfiguration(Installation& run) = 0;
  // The start-up file test and, when it applies, MODAEFILE (sets MODAE).
  virtual void StartupFile(Installation& run) = 0;
  virtual void Completion(Installation& run) = 0;
};

// Runs BLSETUP from start-up to one of its ends and returns the exit code
// (0: every end of the installer's own; the alert's Quit ends the program
// with 1 without returning). The terminal is given back before it returns.
int RunBlsetup(Ui& ui, ErrorHandler& errors, CallTrace& trace, Stages& stages);

}  // namespace installer
