/*
 * Asks the file service whether a file exists; while the lookup reports a DOS error, it raises a
 * BASE/2012 open error, where Retry looks again and Default returns when_given_up.
 */
#include "installer/files/file_lookup.h"

namespace installer {

bool FileExistsForStep(DosFileService& files, ErrorSink& sink, const std::string& dos_path, bool when_given_up) {
  for (;;) {
    DosFind find = files.FileExists(dos_path);
    if (find.dos_error == dos_error::kNone) return find.found;
    ErrorInfo e;
    e.genericCode = GenericCode::kOpenError;
    e.dosError = find.dos_error;
    e.retryAllowed = true;
    e.defaultAllowed = true;
    e.serviceCode = 2012;
    e.serviceName = "BASE";
    e.fileName = dos_path;
    e.built_ins = {kFileExistsBuiltIn};
    if (sink.Raise(e) == Recovery::kDefault) return when_given_up;
  }
}

}  // namespace installer
