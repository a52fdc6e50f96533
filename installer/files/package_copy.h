#pragma once
// The distribution check and the copy of the package into the install
// directory, as install_plan.h decides them, over the file services.

#include <cstddef>
#include <functional>

#include "installer/files/dos_file_service.h"
#include "installer/files/error_info.h"
#include "installer/files/install_plan.h"

namespace installer {

// Tests every required file in the current directory (all of them, always);
// true when any is missing. A file the test gave up on counts as there: the
// copy of it reports its own error.
bool DistributionIncomplete(DosFileService& files, ErrorSink& sink);

// The copy stage after the questions: the install directory (fresh copy
// only, when missing; its outcome is not looked at), then the copies in plan
// order, each existence test made just before its copy. An existence test
// given up leaves the target alone: an existing file is not replaced by a
// copy the plan makes only when it is missing, and an optional file is not
// copied. at_copy(order) runs before the copy of plan entry `order` (0-based).
void CopyPackage(DosFileService& files, ErrorSink& sink, CopyVariant variant,
                 const std::function<void(std::size_t order)>& at_copy = {});

}  // namespace installer
