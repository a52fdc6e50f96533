#include "installer/files/install_plan.h"

#include "installer/files/file_copy.h"

namespace installer {
namespace {

bool AllBlanks(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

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

bool DistributionIncomplete(DosFileService& files, ErrorSink& sink) {
  bool missing = false;
  for (const char* name : kRequiredFiles) {
    if (!FileExistsForStep(files, sink, name, /*when_given_up=*/true)) missing = true;
  }
  return missing;
}

CopyVariant ChooseCopyVariant(int blexist, std::string_view savold) {
  if (blexist == 0) return CopyVariant::kFresh;
  return savold == "Y" ? CopyVariant::kKeepData : CopyVariant::kReplacing;
}

std::vector<PlannedCopy> CopyPlan(CopyVariant variant) {
  CopyRule data = variant == CopyVariant::kKeepData ? CopyRule::kIfMissing : CopyRule::kAlways;
  return {
      {"BLARONS.EXE", CopyRule::kAlways}, {"SRVLIST.EXE", CopyRule::kAlways},
      {"BLARON.DAT", data},               {"BLARON.CFG", data},
      {"DOWNLOG.DAT", data},              {"NODEPOLL.EXE", CopyRule::kIfPresent},
      {"QUORIX.EXE", CopyRule::kIfPresent},
  };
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
    if (copy.rule == CopyRule::kIfMissing && FileExistsForStep(files, sink, target, /*when_given_up=*/true)) {
      continue;
    }
    if (copy.rule == CopyRule::kIfPresent && !FileExistsForStep(files, sink, copy.file, /*when_given_up=*/false)) {
      continue;
    }
    CopyFile(files, sink, copy.file, target);
  }
}

std::vector<ConfigWrite> ConfigWrites(std::string_view pagfunin, std::string_view portin,
                                      std::string_view prein, std::string_view podetectin,
                                      std::string_view ecnamein, std::string_view ecpagein) {
  if (pagfunin != "Y") return {{"PDISABLE", "Y", 7, 7}};
  std::vector<ConfigWrite> writes = {{"PDISABLE", "N", 1, 1}, {"COMMPORT", std::string(portin), 2, 2}};
  if (prein != "  ") writes.push_back({"DPREFIX", std::string(TrimBlanks(prein)), 3, 3});
  if (podetectin != "N") writes.push_back({"POCHECK", std::string(TrimBlanks(podetectin)), 3, 4});
  if (!AllBlanks(ecnamein.substr(0, 3))) writes.push_back({"ECNAME", std::string(TrimBlanks(ecnamein)), 4, 5});
  if (!AllBlanks(ecpagein.substr(0, 6))) writes.push_back({"ECPAGER", std::string(TrimBlanks(ecpagein)), 5, 6});
  return writes;
}

int ApplyConfigWrites(WorkArea& table, const std::vector<ConfigWrite>& writes,
                      const std::function<void(int statement, bool value_write)>& at_step) {
  int errorflag = 0;
  for (const ConfigWrite& w : writes) {
    if (at_step) at_step(w.statement, false);
    if (table.Locate(w.key)) {
      if (at_step) at_step(w.statement, true);
      table.ReplaceValue(w.value);
    } else {
      errorflag = w.error_number;
    }
  }
  return errorflag;
}

}  // namespace installer
