/*
 * Drives the distribution check and the copy against a fake file service that records each call as
 * a string and can hold lookup errors per path, with a sink that records each raised error.
 * Distribution files hold "new" contents and an earlier installation "old" ones, so a file's
 * content shows which copy reached it.
 */
#include "installer/files/package_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

using ::testing::ElementsAre;

// optional_files adds the plan's two kIfPresent entries to the current directory.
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
  // All five exists calls appear although the first fails, so the check never stops at the first
  // missing file.
  EXPECT_THAT(files.calls, ElementsAre("exists BLARONS.EXE", "exists BLARON.DAT", "exists BLARON.CFG",
                                       "exists DOWNLOG.DAT", "exists SRVLIST.EXE"));
}

TEST(DistributionCheckTest, ADirectoryDoesNotCountAsADistributionFile) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.Remove("DOWNLOG.DAT");
  // DOWNLOG.DAT is made a directory: the check calls it missing and raises no error.
  files.AddDirectory("DOWNLOG.DAT");
  RecordingErrorSink sink;
  EXPECT_TRUE(DistributionIncomplete(files, sink));
  EXPECT_TRUE(sink.errors.empty());
}

TEST(FileExistsForStepTest, ADistributionFileThatCouldNotBeLookedForIsNotCalledMissing) {
  FakeDosFileService files;
  AddDistribution(files, false);
  // The lookup error is raised once, naming the file, and the result stays false because a
  // given-up test counts as present.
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
  // Two given-up tests have opposite effects. The target BLARON.CFG counts as existing, so the old
  // data stays. The source QUORIX.EXE counts as absent, so it is not copied. NODEPOLL.EXE,
  // untouched, is still copied.
  files.lookup_errors["C:\\BLARON\\BLARON.CFG"] = dos_error::kGeneralFailure;
  files.lookup_errors["QUORIX.EXE"] = dos_error::kGeneralFailure;
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kKeepData);
  EXPECT_EQ(sink.errors.size(), 2u);
  EXPECT_EQ(files.Content("C:\\BLARON\\BLARON.CFG"), "old BLARON.CFG");
  EXPECT_EQ(files.Content("C:\\BLARON\\QUORIX.EXE"), std::nullopt);
  EXPECT_EQ(files.Content("C:\\BLARON\\NODEPOLL.EXE"), "new NODEPOLL.EXE");
}

TEST(CopyPackageTest, AFreshCopyCreatesTheDirectoryFirstAndCopiesEveryFilePresent) {
  FakeDosFileService files;
  AddDistribution(files, true);
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  // In a fresh copy the kAlways and data entries go straight to open and create; only the optional
  // files get an exists test first.
  EXPECT_THAT(files.calls,
              ElementsAre("direxists C:\\BLARON", "mkdir C:\\BLARON", "open BLARONS.EXE",
                          "create C:\\BLARON\\BLARONS.EXE", "open SRVLIST.EXE", "create C:\\BLARON\\SRVLIST.EXE",
                          "open BLARON.DAT", "create C:\\BLARON\\BLARON.DAT", "open BLARON.CFG",
                          "create C:\\BLARON\\BLARON.CFG", "open DOWNLOG.DAT", "create C:\\BLARON\\DOWNLOG.DAT",
                          "exists NODEPOLL.EXE", "open NODEPOLL.EXE", "create C:\\BLARON\\NODEPOLL.EXE",
                          "exists QUORIX.EXE", "open QUORIX.EXE", "create C:\\BLARON\\QUORIX.EXE"));
  EXPECT_EQ(files.Content("C:\\BLARON\\QUORIX.EXE"), "new QUORIX.EXE");
  EXPECT_TRUE(sink.errors.empty());
}

TEST(CopyPackageTest, AFreshCopyIntoAnExistingDirectoryDoesNotCreateItAgain) {
  FakeDosFileService files;
  AddDistribution(files, false);
  files.AddDirectory("C:\\BLARON");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  // mkdir is skipped when the directory is there. Without the optional files, no QUORIX.EXE is
  // copied.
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
  // Of the data files only the removed BLARON.DAT gets a new copy. No direxists call is made,
  // since only a fresh copy looks at the directory.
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
  // The same missing BLARON.DAT, but kReplacing copies every data file, so all five end up new.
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
  // The missing SRVLIST.EXE raises one copy error, yet the later DOWNLOG.DAT entry still arrives.
  files.Remove("SRVLIST.EXE");
  RecordingErrorSink sink;
  CopyPackage(files, sink, CopyVariant::kFresh);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].fileName, "SRVLIST.EXE");
  EXPECT_EQ(files.Content("C:\\BLARON\\DOWNLOG.DAT"), "new DOWNLOG.DAT");
}

}  // namespace
}  // namespace installer
