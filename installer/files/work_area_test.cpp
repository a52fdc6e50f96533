/*
 * Drives WorkArea against an in-memory FakeDosFileService, a FixedCalendar and a
 * RecordingErrorSink that keeps every raised ErrorInfo. Each test builds table bytes with
 * DbfBuilder and stores them at kTable. It then calls Use, Locate, ReplaceValue and CloseAll in
 * that order, and checks the result either by reopening the file through DbfTable or byte for byte
 * against the bytes it built. Failure tests instead look at the errors the sink recorded and
 * whether the table stayed closed.
 */
#include "installer/files/work_area.h"

#include <gtest/gtest.h>

#include "installer/testing/dbf_builder.h"
#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/fixed_calendar.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

constexpr const char* kTable = "C:\\BLARON\\BLARON.CFG";

class WorkAreaTest : public ::testing::Test {
 protected:
  // The table's directory exists in every test, so Use always gets as far as the file itself.
  WorkAreaTest() { files_.AddDirectory("C:\\BLARON"); }

  // Reads field 1, the value column of the builder's default layout, of the given record as stored
  // on disk. It reopens the file, so it sees only what CloseAll wrote; returning an empty string
  // when the open fails lets the check fail without a null dereference.
  std::string Value(std::size_t record) {
    DbfTable::Opened opened = DbfTable::Open(files_, kTable);
    EXPECT_TRUE(opened.table);
    return opened.table ? opened.table->Value({.record = record, .field = 1}) : "";
  }

  FakeDosFileService files_;
  RecordingErrorSink sink_;
  // Supplies the date that CloseAll stamps into the header after a change.
  FixedCalendar calendar_{{2026, 12, 12}};
  WorkArea area_{files_, calendar_, sink_};
};

// Records 0 to 5 hold ECNAME, COMMPORT2, " COMMPORT ", commport, a deleted DPREFIX and a live one,
// each with a value field 30 wide.
TEST_F(WorkAreaTest, FindsTheFirstRecordWhoseTrimmedNameBeginsWithTheKeyDeletedOnesIncluded) {
  DbfBuilder table;
  table.Add({"ECNAME", "a"})
      .Add({"COMMPORT2", "b"})
      .Add({" COMMPORT ", "c"})
      .Add({"commport", "d"})
      .Add({"DPREFIX", "e"}, /*deleted=*/true)
      .Add({"DPREFIX", "f"});
  files_.AddFile(kTable, table.Build());
  area_.Use(kTable);
  ASSERT_TRUE(area_.IsOpen());

  struct Case {
    const char* key;
    bool found;
    std::size_t record;
  };
  // Traced: COMMPORT stops at record 1, since COMMPORT2 begins with it and comes first, so record
  // 2 keeps c. commport matches only record 3, as letter case counts. DPREFIX stops at the deleted
  // record 4. ECNAMES is longer than any name and finds nothing. Only records 1, 2 and 4 are read
  // back.
  const Case cases[] = {{"COMMPORT", true, 1}, {"commport", true, 3}, {"DPREFIX", true, 4},
                        {"ECNAME", true, 0},   {"ECNAMES", false, 0}, {"PDISABLE", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Values are written only after a hit, so the failed searches leave every record as built.
    EXPECT_EQ(area_.Locate(c.key), c.found);
    if (c.found) {
      area_.ReplaceValue(std::string("found ") + c.key);
    }
  }
  area_.CloseAll();
  // 14 characters of value and 16 blanks fill the 30-wide field.
  EXPECT_EQ(Value(1), std::string("found COMMPORT").append(16, ' '));
  EXPECT_EQ(Value(2), std::string("c").append(29, ' '));
  EXPECT_EQ(Value(4), std::string("found DPREFIX").append(17, ' '));
  // No step, found or not, raised an error.
  EXPECT_TRUE(sink_.errors.empty());
}

TEST_F(WorkAreaTest, ValuesArePaddedOrCutToTheFieldWidthAndTheDateStampedOnClose) {
  DbfBuilder table;
  // Each record is 1 deletion flag + 10 + 5 + 3 = 19 bytes.
  table.fields = {{"BLPARM", 10}, {"BLVAL", 5}, {"OTHER", 3}};
  table.Add({"ECNAME", "old", "xyz"}).Add({"DPREFIX", "12345", "abc"});
  std::string before = table.Build();
  files_.AddFile(kTable, before);
  area_.Use(kTable);
  ASSERT_TRUE(area_.Locate("ECNAME"));
  area_.ReplaceValue("Pat Smith");
  ASSERT_TRUE(area_.Locate("DPREFIX"));
  area_.ReplaceValue("9");
  area_.CloseAll();

  std::string want = before;
  // Header bytes 1 to 3 take the fixed calendar's year counted from 1900, then its month and its
  // day, because values changed.
  want[1] = 126;
  want[2] = 12;
  want[3] = 12;
  // Data starts after the 32-byte header, three 32-byte field descriptors and the 1-byte
  // terminator: 129.
  std::size_t data = 32 + 3 * 32 + 1;
  // BLVAL of record 0 sits after the flag byte and the 10 BLPARM bytes; Pat Smith is cut to its
  // first 5 characters.
  want.replace(data + 1 + 10, 5, "Pat S");
  // Record 1 starts 19 bytes later, and 9 is padded with 4 blanks; BLPARM and OTHER stay as built.
  want.replace(data + 19 + 1 + 10, 5, "9    ");
  EXPECT_EQ(files_.Content(kTable), want);
}

TEST_F(WorkAreaTest, ACharacterFieldWiderThan255KeepsTheHighByteOfItsWidthInTheDecimals) {
  DbfBuilder table;
  table.fields = {{"BLPARM", 10}, {"NOTE", 300}, {"BLVAL", 5}};
  table.Add({"COMMPORT", std::string(300, 'n'), "2"});
  const std::string before = table.Build();
  files_.AddFile(kTable, before);
  area_.Use(kTable);
  ASSERT_TRUE(area_.Locate("COMMPORT"));
  area_.ReplaceValue("1");
  area_.CloseAll();
  EXPECT_TRUE(sink_.errors.empty());

  std::string want = before;
  // The same date stamp as above, written in hex.
  want.replace(1, 3, "\x7e\x0c\x0c");
  // BLVAL's offset counts NOTE as 300 bytes rather than 300 mod 256 = 44, so the value lands here
  // only if both width bytes are read.
  want.replace(32 + 3 * 32 + 1 + 1 + 10 + 300, 5, "1    ");
  EXPECT_EQ(files_.Content(kTable), want);
}

// Locate alone changes nothing, so CloseAll leaves even the header date as it was.
TEST_F(WorkAreaTest, ATableClosedWithoutChangesKeepsItsDate) {
  std::string bytes = DbfBuilder().Add({"PDISABLE", "Y"}).Build();
  files_.AddFile(kTable, bytes);
  area_.Use(kTable);
  EXPECT_TRUE(area_.Locate("PDISABLE"));
  area_.CloseAll();
  EXPECT_EQ(files_.Content(kTable), bytes);
}

TEST_F(WorkAreaTest, OpenFailuresGoToTheAlertWithTheOptionsOfTheStep) {
  struct Case {
    const char* name;
    std::function<void(FakeDosFileService&)> arrange;
    int generic, service_code, dos;
    const char* service;
    const char* file;
    bool retry, dflt;
  };
  // Every case starts from the same valid two-record table and changes one thing in the builder.
  auto table_bytes = [](std::function<void(DbfBuilder&)> change) {
    DbfBuilder b;
    b.Add({"PDISABLE", "Y"}).Add({"COMMPORT", "2"});
    change(b);
    return b.Build();
  };
  // Failures of the host file (DOS errors 2 file not found, 32 sharing violation, 5 access denied)
  // carry codes 21 and 1001 and allow both retry and default. Broken layouts carry 32 and 1012
  // with DOS error 0 and allow neither. The first three layout cases name the table; the later
  // ones, about the fields, give no file name. The memo case names the .DBT beside the table.
  const Case cases[] = {
      {"missing", [](FakeDosFileService&) {}, 21, 1001, 2, "DBF", kTable, true, true},
      {"held by another program",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder&) {}));
         f.Find(kTable)->held_by_other = true;
       },
       21, 1001, 32, "DBF", kTable, true, true},
      {"read-only",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder&) {}));
         f.Find(kTable)->read_only = true;
       },
       21, 1001, 5, "DBF", kTable, true, true},
      {"short header", [](FakeDosFileService& f) { f.AddFile(kTable, std::string(20, '\x03')); }, 32, 1012, 0, "DBF",
       kTable, false, false},
      {"dBASE IV version",
       [&](FakeDosFileService& f) { f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.version = 0x8B; })); }, 32,
       1012, 0, "DBF", kTable, false, false},
      {"more records promised than held",
       [&](FakeDosFileService& f) {
         // The header claims a million more records than the file's bytes hold.
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.extra_promised_records = 1000000; }));
       },
       32, 1012, 0, "DBF", kTable, false, false},
      {"unknown field type",
       [&](FakeDosFileService& f) { f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.field_type = 'X'; })); }, 32,
       1012, 0, "DBF", "", false, false},
      {"field list cut short",
       [&](FakeDosFileService& f) {
         std::string bytes = table_bytes([](DbfBuilder& b) { b.records.clear(); });
         // The 32-byte header plus 40 bytes of descriptors: the first descriptor whole, the second
         // cut after 8 bytes, and no terminator.
         f.AddFile(kTable, bytes.substr(0, 32 + 40));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"field widths short of the record length",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.record_length_off_by = 1; }));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"field widths past the record length",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.record_length_off_by = -1; }));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"BLPARM of width 0",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.fields = {{"BLPARM", 0}, {"BLVAL", 30}}; }));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"BLVAL of width 0",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.fields = {{"BLPARM", 10}, {"BLVAL", 0}, {"X", 4}}; }));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"BLVAL a number field",
       [&](FakeDosFileService& f) {
         f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.fields = {{"BLPARM", 10}, {"blval", 10, 'N'}}; }));
       },
       32, 1012, 0, "DBF", "", false, false},
      {"memo file missing",
       [&](FakeDosFileService& f) { f.AddFile(kTable, table_bytes([](DbfBuilder& b) { b.version = 0x83; })); }, 21,
       1002, 2, "DBF", "C:\\BLARON\\BLARON.DBT", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own files and sink, so no file or error carries over to the next case.
    FakeDosFileService files;
    files.AddDirectory("C:\\BLARON");
    c.arrange(files);
    RecordingErrorSink sink;
    WorkArea area(files, calendar_, sink);
    area.Use(kTable);
    EXPECT_FALSE(area.IsOpen());
    // A failed open raises exactly one error and leaves the table closed.
    ASSERT_EQ(sink.errors.size(), 1u);
    const ErrorInfo& e = sink.errors[0];
    EXPECT_EQ(static_cast<int>(e.genericCode), c.generic);
    EXPECT_EQ(e.serviceCode, c.service_code);
    EXPECT_EQ(e.serviceName, c.service);
    EXPECT_EQ(e.dosError, c.dos);
    EXPECT_EQ(e.fileName, c.file);
    EXPECT_EQ(e.retryAllowed, c.retry);
    EXPECT_EQ(e.defaultAllowed, c.dflt);
  }
}

// The sink answers Retry and creates the table while the alert is up, so the second open succeeds
// after a single error.
TEST_F(WorkAreaTest, RetryOpensTheTableAgain) {
  sink_.answers = {Recovery::kRetry};
  sink_.on_raise = [&](const ErrorInfo&) { files_.AddFile(kTable, DbfBuilder().Add({"PDISABLE", "Y"}).Build()); };
  area_.Use(kTable);
  EXPECT_TRUE(area_.IsOpen());
  EXPECT_EQ(sink_.errors.size(), 1u);
}

// Header version 0x83 makes the open look for the .DBT beside the table; with it present nothing
// is raised.
TEST_F(WorkAreaTest, ATableWithItsMemoFileOpens) {
  DbfBuilder table;
  table.version = 0x83;
  table.Add({"PDISABLE", "Y"});
  files_.AddFile(kTable, table.Build());
  files_.AddFile("C:\\BLARON\\BLARON.DBT", std::string(512, '\0'));
  area_.Use(kTable);
  EXPECT_TRUE(area_.IsOpen());
  EXPECT_TRUE(sink_.errors.empty());
}

TEST_F(WorkAreaTest, EverySearchOfAClosedTableRaisesWorkareaNotInUseTwiceAndFindsNothing) {
  EXPECT_FALSE(area_.Locate("PDISABLE"));
  ASSERT_EQ(sink_.errors.size(), 2u);
  // The two errors come in this order: the search step first, then the move to the top.
  const char* steps[] = {kLocateBuiltIn, kGoTopBuiltIn};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const ErrorInfo& e = sink_.errors[static_cast<std::size_t>(i)];
    EXPECT_EQ(e.genericCode, GenericCode::kWorkareaNotInUse);
    EXPECT_EQ(e.serviceName, "DBCMD");
    EXPECT_EQ(e.serviceCode, 2001);
    EXPECT_EQ(e.operation, steps[i]);
    EXPECT_FALSE(e.retryAllowed);
    EXPECT_TRUE(e.defaultAllowed);
  }
  // With nothing found, ReplaceValue raises no further error.
  area_.ReplaceValue("N");
  EXPECT_EQ(sink_.errors.size(), 2u);
}

// The table opens without BLPARM; the missing field is reported only when Locate needs it, named
// as the variable BLPARM.
TEST_F(WorkAreaTest, ATableWithoutTheNameFieldReportsAMissingVariable) {
  DbfBuilder table;
  table.fields = {{"PARM", 10}, {"BLVAL", 30}};
  files_.AddFile(kTable, table.Add({"PDISABLE", "Y"}).Build());
  area_.Use(kTable);
  ASSERT_TRUE(area_.IsOpen());
  EXPECT_FALSE(area_.Locate("PDISABLE"));
  ASSERT_EQ(sink_.errors.size(), 1u);
  EXPECT_EQ(sink_.errors[0].genericCode, GenericCode::kVariableDoesNotExist);
  EXPECT_EQ(sink_.errors[0].serviceName, "BASE");
  EXPECT_EQ(sink_.errors[0].serviceCode, 1003);
  EXPECT_EQ(sink_.errors[0].operation, "BLPARM");
  EXPECT_TRUE(sink_.errors[0].retryAllowed);
  EXPECT_FALSE(sink_.errors[0].defaultAllowed);
}

}  // namespace
}  // namespace installer
