#include "installer/files/install_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "installer/testing/dbf_builder.h"
#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/fixed_calendar.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

using ::testing::ElementsAre;

void AddDistribution(FakeDosFileService& files, bool optional_files) {
  for (const char* name : kRequiredFiles) files.AddFile(name, std::string("new ") + name);
  if (optional_files) {
    files.AddFile("NODEPOLL.EXE", "new NODEPOLL.EXE");
    files.AddFile("QUORIX.EXE", "new QUORIX.EXE");
  }
}

void AddInstallation(FakeDosFileService& files) {
  files.AddDirectory("C:\\BLARON");
  for (const char* name : kRequiredFiles) files.AddFile(std::string("C:\\BLARON\\") + name, std::string("old ") + name);
}

TEST(DistributionCheckTest, TestsAllFiveRequiredFilesEvenAfterAMissingOne) {
  FakeDosFileService files;
  AddDistribution(files, false);
  RecordingErrorSink sink;
  EXPECT_FALSE(DistributionIncomplete(files, sink));
  files.Remove("BLARONS.EXE");
  files.calls.clear();
  EXPECT_TRUE(DistributionIncomplete(files, sink));
  EXPECT_THAT(files.calls, ElementsAre("exists BLARONS.EXE", "exists BLARON.DAT", "exists BLARON.CFG",
                                       "exists DOWNLOG.DAT", "exists SRVLIST.EXE"));
}

TEST(DistributionCheckTest, ADirectoryDoesNotCountAsADistributionFile) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.Remove("DOWNLOG.DAT");
  files.AddDirectory("DOWNLOG.DAT");
  RecordingErrorSink sink;
  EXPECT_TRUE(DistributionIncomplete(files, sink));
  EXPECT_TRUE(sink.errors.empty());
}

TEST(FileExistsForStepTest, ALookupThatFailsIsTheStepsOpenErrorNeverAnAbsentFile) {
  FakeDosFileService files;
  files.AddDirectory("C:\\BLARON");
  files.AddFile("C:\\BLARON\\BLARON.CFG", "old");
  files.lookup_errors["C:\\BLARON\\BLARON.CFG"] = dos_error::kGeneralFailure;
  struct Case {
    const char* name;
    std::deque<Recovery> answers;
    bool when_given_up;
    bool expected;
  };
  const Case cases[] = {
      {"default gives the step's own answer", {Recovery::kDefault}, true, true},
      {"default gives the step's own answer", {Recovery::kDefault}, false, false},
      {"retry looks again", {Recovery::kRetry, Recovery::kRetry}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lookup = files.lookup_errors;
    RecordingErrorSink sink;
    sink.answers = c.answers;
    // The second retry finds the directory readable again.
    sink.on_raise = [&](const ErrorInfo&) {
      if (sink.errors.size() == 2) files.lookup_errors.clear();
    };
    EXPECT_EQ(FileExistsForStep(files, sink, "C:\\BLARON\\BLARON.CFG", c.when_given_up), c.expected);
    ASSERT_FALSE(sink.errors.empty());
    const ErrorInfo& e = sink.errors[0];
    EXPECT_EQ(e.genericCode, GenericCode::kOpenError);
    EXPECT_EQ(e.dosError, dos_error::kGeneralFailure);
    EXPECT_TRUE(e.retryAllowed);
    EXPECT_TRUE(e.defaultAllowed);
    EXPECT_EQ(e.serviceName + "/" + std::to_string(e.serviceCode), "BASE/2012");
    EXPECT_EQ(e.fileName, "C:\\BLARON\\BLARON.CFG");
    files.lookup_errors = lookup;
  }
}

TEST(FileExistsForStepTest, ADistributionFileThatCouldNotBeLookedForIsNotCalledMissing) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.lookup_errors["BLARON.DAT"] = dos_error::kTooManyOpenFiles;
  RecordingErrorSink sink;
  EXPECT_FALSE(DistributionIncomplete(files, sink));
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].fileName, "BLARON.DAT");
}

TEST(FileExistsForStepTest, AKeepDataCopyGivenUpOnALookupLeavesTheOldDataAndSkipsTheOptionalFile) {
  FakeDosFileService files;
  AddDistribution(files, true);
  AddInstallation(files);
  files.lookup_errors["C:\\BLARON\\BLARON.CFG"] = dos_error::kGeneralFailure;
  files.lookup_errors["QUORIX.EXE"] = dos_error::kGeneralFailure;
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kKeepData);
  EXPECT_EQ(sink.errors.size(), 2u);
  EXPECT_EQ(files.Content("C:\\BLARON\\BLARON.CFG"), "old BLARON.CFG");
  EXPECT_EQ(files.Content("C:\\BLARON\\QUORIX.EXE"), std::nullopt);
  EXPECT_EQ(files.Content("C:\\BLARON\\NODEPOLL.EXE"), "new NODEPOLL.EXE");
}

TEST(CopyVariantTest, FollowsTheEarlierInstallationAndTheSaveAnswer) {
  EXPECT_EQ(ChooseCopyVariant(0, "Y"), CopyVariant::kFresh);
  EXPECT_EQ(ChooseCopyVariant(0, "N"), CopyVariant::kFresh);
  EXPECT_EQ(ChooseCopyVariant(1, "Y"), CopyVariant::kKeepData);
  EXPECT_EQ(ChooseCopyVariant(1, "N"), CopyVariant::kReplacing);
}

TEST(CopyPackageTest, AFreshCopyCreatesTheDirectoryFirstAndCopiesEveryFilePresent) {
  FakeDosFileService files;
  AddDistribution(files, true);
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  EXPECT_THAT(files.calls,
              ElementsAre("direxists C:\\BLARON", "mkdir C:\\BLARON", "open BLARONS.EXE", "create C:\\BLARON\\BLARONS.EXE",
                          "open SRVLIST.EXE", "create C:\\BLARON\\SRVLIST.EXE", "open BLARON.DAT",
                          "create C:\\BLARON\\BLARON.DAT", "open BLARON.CFG", "create C:\\BLARON\\BLARON.CFG",
                          "open DOWNLOG.DAT", "create C:\\BLARON\\DOWNLOG.DAT", "exists NODEPOLL.EXE",
                          "open NODEPOLL.EXE", "create C:\\BLARON\\NODEPOLL.EXE", "exists QUORIX.EXE",
                          "open QUORIX.EXE", "create C:\\BLARON\\QUORIX.EXE"));
  EXPECT_EQ(files.Content("C:\\BLARON\\QUORIX.EXE"), "new QUORIX.EXE");
  EXPECT_TRUE(sink.errors.empty());
}

TEST(CopyPackageTest, AFreshCopyIntoAnExistingDirectoryDoesNotCreateItAgain) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.AddDirectory("C:\\BLARON");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  EXPECT_EQ(std::count(files.calls.begin(), files.calls.end(), "mkdir C:\\BLARON"), 0);
  for (const char* name : kRequiredFiles) {
    EXPECT_EQ(files.Content(std::string("C:\\BLARON\\") + name), std::string("new ") + name);
  }
  EXPECT_EQ(files.Find("C:\\BLARON\\QUORIX.EXE"), nullptr);
}

TEST(CopyPackageTest, KeepDataReplacesTheProgramsAndSuppliesOnlyMissingDataFiles) {
  FakeDosFileService files;
  AddDistribution(files, false);
  AddInstallation(files);
  files.Remove("C:\\BLARON\\BLARON.DAT");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kKeepData);
  EXPECT_EQ(files.Content("C:\\BLARON\\BLARONS.EXE"), "new BLARONS.EXE");
  EXPECT_EQ(files.Content("C:\\BLARON\\SRVLIST.EXE"), "new SRVLIST.EXE");
  EXPECT_EQ(files.Content("C:\\BLARON\\BLARON.DAT"), "new BLARON.DAT");
  EXPECT_EQ(files.Content("C:\\BLARON\\BLARON.CFG"), "old BLARON.CFG");
  EXPECT_EQ(files.Content("C:\\BLARON\\DOWNLOG.DAT"), "old DOWNLOG.DAT");
  EXPECT_EQ(std::count(files.calls.begin(), files.calls.end(), "direxists C:\\BLARON"), 0);
}

TEST(CopyPackageTest, ReplacingCopyReplacesEveryFile) {
  FakeDosFileService files;
  AddDistribution(files, false);
  AddInstallation(files);
  files.Remove("C:\\BLARON\\BLARON.DAT");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kReplacing);
  for (const char* name : kRequiredFiles) {
    EXPECT_EQ(files.Content(std::string("C:\\BLARON\\") + name), std::string("new ") + name);
  }
}

TEST(CopyPackageTest, AFailedCopyGivenUpLetsTheOthersGoOn) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.AddDirectory("C:\\BLARON");
  files.Remove("SRVLIST.EXE");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].fileName, "SRVLIST.EXE");
  EXPECT_EQ(files.Content("C:\\BLARON\\DOWNLOG.DAT"), "new DOWNLOG.DAT");
}

TEST(ConfigWritesTest, FollowTheAnswersOfTheDefaultsDialogue) {
  struct Case {
    const char* name;
    const char *pagfunin, *portin, *prein, *podetectin, *ecnamein, *ecpagein;
    std::vector<std::string> expected;  // "KEY=value/number"
  };
  const std::string no_name(26, ' ');
  const std::string no_pager(14, ' ');
  const std::string name_after_three_blanks = "   Jo" + std::string(21, ' ');
  const std::string name = " Pat Smith" + std::string(16, ' ');
  const std::string pager = "  5551234     ";
  const std::string late_pager = "      5551234 ";
  const Case cases[] = {
      {"paging off", "N", "1", "9 ", "Y", name.c_str(), pager.c_str(), {"PDISABLE=Y/7"}},
      {"only the port", "Y", "1", "  ", "N", no_name.c_str(), no_pager.c_str(), {"PDISABLE=N/1", "COMMPORT=1/2"}},
      {"everything",
       "Y",
       "2",
       "9 ",
       "Y",
       name.c_str(),
       pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2", "DPREFIX=9/3", "POCHECK=Y/3", "ECNAME=Pat Smith/4", "ECPAGER=5551234/5"}},
      {"prefix after a blank", "Y", "2", " 9", "N", no_name.c_str(), no_pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2", "DPREFIX=9/3"}},
      {"name and pager start too late", "Y", "2", "  ", "N", name_after_three_blanks.c_str(), late_pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    for (const ConfigWrite& w : ConfigWrites(c.pagfunin, c.portin, c.prein, c.podetectin, c.ecnamein, c.ecpagein)) {
      got.push_back(w.key + "=" + w.value + "/" + std::to_string(w.error_number));
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ApplyConfigWritesTest, WritesEveryRecordFoundAndReportsTheLastMissingOne) {
  FakeDosFileService files;
  files.AddDirectory("C:\\BLARON");
  DbfBuilder table;
  table.Add({"PDISABLE", "Y"}).Add({"DPREFIX", ""}).Add({"POCHECK", "N"}).Add({"ECPAGER", ""});
  files.AddFile(kConfigTable, table.Build());
  RecordingErrorSink sink;
  FixedCalendar calendar({2026, 12, 12});
  WorkArea area(files, calendar, sink);
  area.Use(kConfigTable);
  const std::string name = "Pat" + std::string(23, ' ');
  EXPECT_EQ(ApplyConfigWrites(area, ConfigWrites("Y", "1", "9 ", "Y", name, "5551234       ")), 4);
  area.CloseAll();

  DbfBuilder expected;
  expected.Add({"PDISABLE", "N"}).Add({"DPREFIX", "9"}).Add({"POCHECK", "Y"}).Add({"ECPAGER", "5551234"});
  std::string want = expected.Build();
  want[1] = 126;
  want[2] = 12;
  want[3] = 12;
  EXPECT_EQ(files.Content(kConfigTable), want);
  EXPECT_TRUE(sink.errors.empty());
}

}  // namespace
}  // namespace installer
