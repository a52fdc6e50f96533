/*
 * Carries out install_plan's decisions through the file service. DistributionIncomplete tests each
 * required file in the current directory. CopyPackage walks CopyPlan in order, skips an entry its
 * rule rules out, and copies the rest into the install directory.
 */
#include "installer/files/package_copy.h"

#include <string>
#include <vector>

#include "installer/files/file_copy.h"
#include "installer/files/file_lookup.h"

namespace installer {

bool DistributionIncomplete(DosFileService& files, ErrorSink& sink) {
  bool missing = false;
  for (const char* name : kRequiredFiles) {
    if (!FileExistsForStep(files, sink, name, /*when_given_up=*/true)) missing = true;
  }
  return missing;
}

void CopyPackage(DosFileService& files, ErrorSink& sink, CopyVariant variant,
                 const std::function<void(std::size_t order)>& at_copy) {
  if (variant == CopyVariant::kFresh && !files.DirectoryExists(kInstallDir)) {
    files.MakeDirectory(kInstallDir);
  }
  const std::vector<PlannedCopy> plan = CopyPlan(variant);
  for (std::size_t order = 0; order < plan.size(); ++order) {
    const PlannedCopy& copy = plan[order];
    if (at_copy) at_copy(order);
    std::string target = std::string(kInstallDir) + "\\" + copy.file;
    // The given-up answer differs by rule: true for kIfMissing, so an existing target is kept, and
    // false for kIfPresent, so the optional source is not copied.
    if (copy.rule == CopyRule::kIfMissing && FileExistsForStep(files, sink, target, /*when_given_up=*/true)) {
      continue;
    }
    if (copy.rule == CopyRule::kIfPresent && !FileExistsForStep(files, sink, copy.file, /*when_given_up=*/false)) {
      continue;
    }
    CopyFile(files, sink, copy.file, target);
  }
}

}  // namespace installer
