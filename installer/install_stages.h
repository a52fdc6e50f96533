#pragma once
// BLSETUP's stages on the screen: distribution check, copy question and
// copy, defaults dialogue, configuration update, start-up file (MODAEFILE)
// and the completion screens, over the DOS file services.

#include <memory>
#include <string>

#include "installer/alert_error_sink.h"
#include "installer/blsetup.h"
#include "installer/files/calendar.h"
#include "installer/files/dos_file_service.h"
#include "installer/files/work_area.h"

namespace installer {

// The maker's web address on the missing-file and completion screens: an
// example domain short enough (22 characters) that it ends at column 70 on
// the completion screen, inside the region the next screens clear.
inline constexpr const char* kMakerWebAddress = "www.blaron.example.com";

class InstallStages final : public Stages {
 public:
  InstallStages(DosFileService& files, Calendar& calendar) : files_(files), calendar_(calendar) {}

  void CloseTables(Installation& run) override;
  void DistributionCheck(Installation& run) override;
  void CopyQuestion(Installation& run) override;
  void AbortScreen(Installation& run) override;
  void CopyFiles(Installation& run) override;
  void DefaultsDialogue(Installation& run) override;
  void UpdateConfiguration(Installation& run) override;
  void StartupFile(Installation& run) override;
  void Completion(Installation& run) override;

 private:
  // The sink and the table work area live as long as the run's alert.
  WorkArea& Table(Installation& run);
  ErrorSink& Sink(Installation& run);
  void MODAEFILE(Installation& run, const std::string& aein);

  DosFileService& files_;
  Calendar& calendar_;
  std::unique_ptr<AlertErrorSink> sink_;
  std::unique_ptr<WorkArea> table_;
};

}  // namespace installer
