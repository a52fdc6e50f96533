/*
 * Implements every stage hook listed here with an empty body, so that running the main line with
 * these stages shows only what the main line itself does.
 */
#pragma once
// Stages that do nothing: the main line alone.

#include "installer/blsetup.h"

namespace installer {

class EmptyStages final : public Stages {
 public:
  void CloseTables(Installation&) override {}
  void DistributionCheck(Installation&) override {}
  void CopyQuestion(Installation&) override {}
  void AbortScreen(Installation&) override {}
  void CopyFiles(Installation&) override {}
  void DefaultsDialogue(Installation&) override {}
  void UpdateConfiguration(Installation&) override {}
  void StartupFile(Installation&) override {}
  void Completion(Installation&) override {}
};

}  // namespace installer
