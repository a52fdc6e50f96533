#pragma once
// A port that another process has open, by whatever name, is in use: found
// by looking through /proc at every process this one may look into.

#include <optional>
#include <string>

namespace modemprobe {

// Why the tty device open on `fd` belongs to another process: the first
// process other than this one that has the same device open and does not
// provide it (see UsesPort), with its number and name. Nothing when there is
// none that this process can see: a port nobody else has open is a normal
// answer, not a failure.
std::optional<std::string> ReasonOpenElsewhere(int fd);

}  // namespace modemprobe
