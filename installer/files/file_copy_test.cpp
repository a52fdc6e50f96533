/*
 * Exercises CopyFile against FakeDosFileService and RecordingErrorSink. Each test arranges files
 * and disk space in the fake, queues the sink's answers and may hook on_raise to change the fake
 * while an alert is showing. It then checks the outcome, the ErrorInfo raised and the target's
 * content.
 */
#include "installer/files/file_copy.h"

#include <gtest/gtest.h>

#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

class FileCopyTest : public ::testing::Test {
 protected:
  FakeDosFileService files_;
  RecordingErrorSink sink_;
};

TEST_F(FileCopyTest, CopiesByteForByteAcrossBlocksAndReplacesTheTarget) {
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);
  files_.AddFile("BLARONS.EXE", content);
  files_.AddDirectory("C:\\BLARON");
  // The old target is 200000 bytes, twice the source, so equal content afterwards shows the file
  // was replaced rather than overwritten at its front.
  files_.AddFile("C:\\BLARON\\BLARONS.EXE", std::string(200000, 'x'));

  EXPECT_EQ(CopyFile(files_, sink_, "BLARONS.EXE", "C:\\BLARON\\BLARONS.EXE"), CopyOutcome::kCopied);
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARONS.EXE"), content);
  EXPECT_TRUE(sink_.errors.empty());
}

TEST_F(FileCopyTest, AMissingSourceIsAnOpenErrorThatRetryOpensAgain) {
  files_.AddDirectory("C:\\BLARON");
  // The first open finds nothing and Retry opens again; the second alert's hook adds the file, so
  // the third open succeeds and exactly two errors are recorded.
  sink_.answers = {Recovery::kRetry, Recovery::kRetry};
  int raised = 0;
  // The file turns up while the second alert is showing.
  sink_.on_raise = [&](const ErrorInfo&) {
    if (++raised == 2) files_.AddFile("BLARONS.EXE", "late");
  };

  EXPECT_EQ(CopyFile(files_, sink_, "BLARONS.EXE", "C:\\BLARON\\BLARONS.EXE"), CopyOutcome::kCopied);
  ASSERT_EQ(sink_.errors.size(), 2u);
  const ErrorInfo& e = sink_.errors[0];
  EXPECT_EQ(e.genericCode, GenericCode::kOpenError);
  EXPECT_EQ(e.serviceName, "BASE");
  EXPECT_EQ(e.serviceCode, 2012);
  EXPECT_EQ(e.dosError, dos_error::kFileNotFound);
  EXPECT_EQ(e.fileName, "BLARONS.EXE");
  EXPECT_TRUE(e.retryAllowed);
  EXPECT_TRUE(e.defaultAllowed);
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARONS.EXE"), "late");
}

TEST_F(FileCopyTest, DefaultGivesUpWithoutCreatingTheTarget) {
  files_.AddDirectory("C:\\BLARON");
  // No answers are queued, and the first open error ends the copy as kGivenUp before CreateBeside
  // runs, so no target appears.
  EXPECT_EQ(CopyFile(files_, sink_, "BLARONS.EXE", "C:\\BLARON\\BLARONS.EXE"), CopyOutcome::kGivenUp);
  EXPECT_EQ(files_.Find("C:\\BLARON\\BLARONS.EXE"), nullptr);
}

TEST_F(FileCopyTest, ASourceHeldByAnotherProgramIsReportedAsSharingViolation) {
  files_.AddFile("BLARONS.EXE", "x");
  // A source held by another program refuses the Sharing::kShared open with error 32.
  files_.Find("BLARONS.EXE")->held_by_other = true;
  files_.AddDirectory("C:\\BLARON");
  EXPECT_EQ(CopyFile(files_, sink_, "BLARONS.EXE", "C:\\BLARON\\BLARONS.EXE"), CopyOutcome::kGivenUp);
  ASSERT_EQ(sink_.errors.size(), 1u);
  EXPECT_EQ(sink_.errors[0].genericCode, GenericCode::kOpenError);
  EXPECT_EQ(sink_.errors[0].dosError, dos_error::kSharingViolation);
  EXPECT_TRUE(sink_.errors[0].defaultAllowed);
}

TEST_F(FileCopyTest, ATargetThatCannotBeCreatedIsACreateErrorNamingTheTarget) {
  struct Case {
    const char* name;
    std::function<void(FakeDosFileService&)> arrange;
    int dos_error;
  };
  const Case cases[] = {
      {"absent drive", [](FakeDosFileService& f) { f.drive_c_present = false; }, dos_error::kPathNotFound},
      {"no directory", [](FakeDosFileService&) {}, dos_error::kPathNotFound},
      {"read-only target",
       [](FakeDosFileService& f) {
         f.AddDirectory("C:\\BLARON");
         f.AddFile("C:\\BLARON\\BLARON.DAT", "old");
         f.Find("C:\\BLARON\\BLARON.DAT")->read_only = true;
       },
       dos_error::kAccessDenied},
  };
  // Every case gets its own fake and sink, so one case's directory or read-only flag cannot reach
  // the next; a missing drive C: and a missing directory both give error 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFileService files;
    RecordingErrorSink sink;
    files.AddFile("BLARON.DAT", "new");
    c.arrange(files);
    EXPECT_EQ(CopyFile(files, sink, "BLARON.DAT", "C:\\BLARON\\BLARON.DAT"), CopyOutcome::kGivenUp);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].genericCode, GenericCode::kCreateError);
    EXPECT_EQ(sink.errors[0].serviceCode, 2012);
    EXPECT_EQ(sink.errors[0].dosError, c.dos_error);
    EXPECT_EQ(sink.errors[0].fileName, "C:\\BLARON\\BLARON.DAT");
  }
}

TEST_F(FileCopyTest, AFullDiskIsAWriteErrorWhoseRetryWritesTheRestOfTheBlock) {
  std::string content(50000, 'a');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  files_.AddFile("BLARON.DAT", content);
  files_.AddDirectory("C:\\BLARON");
  // Only 1000 of the 50000 bytes fit, so CopyFrom returns a short count with no error, raised as
  // write error 2016 with DOS error 0. The hook frees space, and Retry writes the rest of the
  // block from offset 1000; the letter pattern would show any misplaced bytes.
  files_.disk_free = 1000;
  sink_.answers = {Recovery::kRetry};
  sink_.on_raise = [&](const ErrorInfo&) { files_.disk_free = 1000000; };

  EXPECT_EQ(CopyFile(files_, sink_, "BLARON.DAT", "C:\\BLARON\\BLARON.DAT"), CopyOutcome::kCopied);
  ASSERT_EQ(sink_.errors.size(), 1u);
  EXPECT_EQ(sink_.errors[0].genericCode, GenericCode::kWriteError);
  EXPECT_EQ(sink_.errors[0].serviceCode, 2016);
  EXPECT_EQ(sink_.errors[0].dosError, 0);
  EXPECT_EQ(sink_.errors[0].fileName, "C:\\BLARON\\BLARON.DAT");
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARON.DAT"), content);
}

TEST_F(FileCopyTest, DefaultAfterAShortWriteLeavesThePartlyWrittenTarget) {
  files_.AddFile("BLARON.DAT", std::string(5000, 'z'));
  files_.AddDirectory("C:\\BLARON");
  // With nothing queued the short write is given up, and the 1234 bytes already written still go
  // in place under the target's name.
  files_.disk_free = 1234;
  EXPECT_EQ(CopyFile(files_, sink_, "BLARON.DAT", "C:\\BLARON\\BLARON.DAT"), CopyOutcome::kGivenUp);
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARON.DAT"), std::string(1234, 'z'));
}

TEST_F(FileCopyTest, ASourceThatIsItsOwnTargetIsAlreadyInPlace) {
  files_.AddDirectory("C:\\BLARON");
  files_.AddFile("C:\\BLARON\\BLARON.DAT", "data");
  // The lower-case source names the same file for the fake's SameFile, so calls stays empty.
  EXPECT_EQ(CopyFile(files_, sink_, "c:\\blaron\\blaron.dat", "C:\\BLARON\\BLARON.DAT"), CopyOutcome::kInPlace);
  EXPECT_TRUE(sink_.errors.empty());
  EXPECT_TRUE(files_.calls.empty());
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARON.DAT"), "data");
}

TEST_F(FileCopyTest, TheTargetStaysWholeUntilTheCopyIsComplete) {
  files_.AddFile("BLARON.CFG", std::string(3 * kCopyBlockBytes / 2, 'n'));
  files_.AddDirectory("C:\\BLARON");
  files_.AddFile("C:\\BLARON\\BLARON.CFG", "old table");
  // The source is 12 MiB and free space is one 8 MiB block: the first block fits exactly and the
  // second falls short, raising while the old table is still the target and one pending copy
  // exists.
  files_.disk_free = kCopyBlockBytes;
  // While the alert shows, the old table is still in place.
  sink_.on_raise = [&](const ErrorInfo&) {
    EXPECT_EQ(files_.Content("C:\\BLARON\\BLARON.CFG"), "old table");
    EXPECT_EQ(files_.pending_copies, 1);
    files_.disk_free.reset();
  };
  sink_.answers = {Recovery::kRetry};
  EXPECT_EQ(CopyFile(files_, sink_, "BLARON.CFG", "C:\\BLARON\\BLARON.CFG"), CopyOutcome::kCopied);
  EXPECT_EQ(sink_.errors.size(), 1u);
  EXPECT_EQ(files_.Content("C:\\BLARON\\BLARON.CFG"), std::string(3 * kCopyBlockBytes / 2, 'n'));
  EXPECT_EQ(files_.pending_copies, 0);
}

}  // namespace
}  // namespace installer
