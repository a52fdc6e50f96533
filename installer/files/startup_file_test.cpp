/*
 * Tests how ReadTextFile drops a final end-of-file mark and cuts at the text limit, and the
 * 1-based position FindPackageName reports. It also tests ModifyStartupText's backup, its overflow
 * check, the text it writes, and its result when the backup or the write fails.
 */
#include "installer/files/startup_file.h"

#include <gtest/gtest.h>

#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

TEST(ReadTextFileTest, DropsOneFinalEndOfFileMarkAndKeepsAtMostTheTextLimit) {
  struct Case {
    const char* name;
    std::string content;
    std::string text;
  };
  const std::string big(kTextLimit, 'x');
  // Only a final mark is dropped, so "REM\x1A\x1A" keeps one. big + "\x1A" is 65,517 bytes, within
  // limit + 1, so its mark goes. big + "yz\x1A" fills the 65,518-byte buffer, so no mark is
  // dropped and the cut to 65,516 removes "yz".
  const Case cases[] = {
      {"plain", "REM END\r\n", "REM END\r\n"},
      {"final mark", "REM END\r\n\x1A", "REM END\r\n"},
      {"two final marks", "REM\x1A\x1A", "REM\x1A"},
      {"mark inside",
       "A\x1A"
       "B",
       "A\x1A"
       "B"},
      {"empty", "", ""},
      {"only a mark", "\x1A", ""},
      {"at the limit with a mark", big + "\x1A", big},
      {"over the limit", big + "yz\x1A", big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFileService files;
    files.AddFile(kStartupFile, c.content);
    TextRead read = ReadTextFile(files, kStartupFile);
    EXPECT_TRUE(read.readable);
    EXPECT_EQ(read.text, c.text);
  }
}

TEST(ReadTextFileTest, AFileThatCannotBeOpenedIsUnreadable) {
  FakeDosFileService files;
  files.AddFile(kStartupFile, "REM\r\n");
  files.Find(kStartupFile)->held_by_other = true;
  EXPECT_FALSE(ReadTextFile(files, kStartupFile).readable);
}

TEST(FindPackageNameTest, FindsTheNameInAnyLetterCaseAndPlace) {
  // "c:\blaronx" starts at index 11, so 12 is reported. In "CD\BlArOnS" the capitals put BLARON at
  // index 3, so 4.
  EXPECT_EQ(FindPackageName("PATH=C:\\DOS\r\n"), 0u);
  EXPECT_EQ(FindPackageName("BLARON"), 1u);
  EXPECT_EQ(FindPackageName("rem see c:\\blaronx\r\n"), 12u);
  EXPECT_EQ(FindPackageName("CD\\BlArOnS"), 4u);
}

class ModifyStartupTextTest : public ::testing::Test {
 protected:
  FakeDosFileService files_;
  RecordingErrorSink sink_;
};

TEST_F(ModifyStartupTextTest, BacksUpTheFileThenAppendsTheCommandsAndOneMark) {
  const std::string old = "@ECHO OFF\r\nREM END\r\n\x1A";
  files_.AddFile(kStartupFile, old);
  std::string aein = ReadTextFile(files_, kStartupFile).text;
  files_.calls.clear();
  EXPECT_EQ(ModifyStartupText(files_, sink_, aein), 1);
  // The backup keeps the old bytes with their mark. The new file holds aein (whose mark
  // ReadTextFile dropped), the 50 NEWLINE characters and one mark.
  EXPECT_EQ(files_.calls.front(), "open C:\\AUTOEXEC.BAT");
  EXPECT_EQ(files_.calls.back(), "replace C:\\AUTOEXEC.BAT");
  EXPECT_EQ(files_.Content(kStartupBackup), old);
  EXPECT_EQ(files_.Content(kStartupFile),
            "@ECHO OFF\r\nREM END\r\n\r\nPATH=C:\\BLARON;%PATH%\r\nC:\r\nCD\\BLARON\r\nBLARONS\r\n \x1A");
  EXPECT_TRUE(sink_.errors.empty());
}

TEST_F(ModifyStartupTextTest, ATextThatWouldOverflowRaisesStringOverflowAfterTheBackup) {
  // 65,500 + 50 = 65,550 exceeds 65,516, so the join fails after the backup and the start-up file
  // is left as it was.
  const std::string old(65500, 'r');
  files_.AddFile(kStartupFile, old);
  EXPECT_EQ(ModifyStartupText(files_, sink_, old), 0);
  ASSERT_EQ(sink_.errors.size(), 1u);
  const ErrorInfo& e = sink_.errors[0];
  EXPECT_EQ(e.genericCode, GenericCode::kStringOverflow);
  EXPECT_EQ(e.serviceName, "BASE");
  EXPECT_EQ(e.serviceCode, 1209);
  EXPECT_EQ(e.operation, "+");
  EXPECT_FALSE(e.retryAllowed);
  EXPECT_FALSE(e.defaultAllowed);
  EXPECT_EQ(files_.Content(kStartupBackup), old);
  EXPECT_EQ(files_.Content(kStartupFile), old);
}

TEST_F(ModifyStartupTextTest, TheLongestTextThatFitsIsStillWritten) {
  // 65,466 + 50 = 65,516 is exactly the limit and passes. The file written is one byte longer for
  // its mark.
  const std::string old(kTextLimit - kNewLine.size(), 'r');
  files_.AddFile(kStartupFile, old);
  EXPECT_EQ(ModifyStartupText(files_, sink_, old), 1);
  EXPECT_EQ(files_.Content(kStartupFile)->size(), kTextLimit + 1);
}

TEST_F(ModifyStartupTextTest, AFailedWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    std::function<void(FakeDosFileService&)> arrange;
  };
  const Case cases[] = {
      {"read-only", [](FakeDosFileService& f) { f.Find(kStartupFile)->read_only = true; }},
      {"disk full", [](FakeDosFileService& f) { f.disk_free = 30; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDosFileService files;
    RecordingErrorSink sink;
    files.AddFile(kStartupFile, "REM END\r\n");
    c.arrange(files);
    EXPECT_EQ(ModifyStartupText(files, sink, "REM END\r\n"), 0);
    EXPECT_EQ(files.Content(kStartupFile), "REM END\r\n");
  }
}

TEST_F(ModifyStartupTextTest, ABackupGivenUpStillChangesTheFile) {
  files_.AddFile(kStartupFile, "REM\r\n");
  files_.AddFile(kStartupBackup, "older");
  // The read-only backup makes its create fail once, yet the start-up file is still replaced and
  // the older backup stays.
  files_.Find(kStartupBackup)->read_only = true;
  EXPECT_EQ(ModifyStartupText(files_, sink_, "REM\r\n"), 1);
  ASSERT_EQ(sink_.errors.size(), 1u);
  EXPECT_EQ(sink_.errors[0].genericCode, GenericCode::kCreateError);
  EXPECT_EQ(sink_.errors[0].fileName, kStartupBackup);
  EXPECT_EQ(files_.Content(kStartupBackup), "older");
}

}  // namespace
}  // namespace installer
