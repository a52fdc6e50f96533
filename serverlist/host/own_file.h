#pragma once
// Opening SAPOUT.TXT where other users may write: SRVLIST runs as root (for
// raw IPX), often in a folder it does not own alone. A symbolic link there
// is followed only when its owner is the effective user, or when the file it
// leads to belongs to the link's owner (who could change that file anyway);
// every link on the way is held to the same rule. The file must be a regular
// file: a named pipe or a device would block the run or touch hardware. The
// file is emptied only once every check has passed.

namespace serverlist {

// Opens `name` in the folder open on `dir` for reading and writing, creating
// it (mode 0666 less the umask) when it does not exist, and empties it.
// Returns the descriptor, or -1 with *error set: EACCES for a link that is
// not followed, ELOOP for too many links, EINVAL
// for a file that is not a regular file (EISDIR for a folder), or the
// system's own error.
int OpenOwnRegularFile(int dir, const char* name, int* error);

}  // namespace serverlist
