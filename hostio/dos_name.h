#pragma once
// DOS names are case-insensitive; the host's are not, so one DOS name may
// match several host entries (SAPOUT.TXT and sapout.txt). Every program
// picks among them by the same rule, whatever order the directory lists them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostio/result.h"
#include "hostio/status.h"

namespace hostio {

// Equal ignoring the case of ASCII letters, as DOS folds names; other bytes
// must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The entry that stands for dos_name: the exact spelling when present,
// otherwise the first case-insensitive match in byte order; nullopt when
// none matches.
std::optional<std::string> PickDosName(const std::vector<std::string>& entries, std::string_view dos_name);

// Looks dos_name up in the host directory dir by PickDosName's rule: the
// entry, or nullopt when dir has no such entry; an error carrying errno when
// the directory could not be opened or read to the end (an entry further on
// might have been the one), never "absent" then.
// Defined by the host backend (library hostio_host).
Result<std::optional<std::string>> FindDosName(const std::string& dir, std::string_view dos_name);

}  // namespace hostio
