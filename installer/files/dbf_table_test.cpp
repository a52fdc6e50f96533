// The table code against tables written by other dBASE tools, read back
// after the change by python3-dbfread.
#include "installer/files/dbf_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "installer/files/work_area.h"
#include "installer/host/host_file_service.h"
#include "installer/testing/fixed_calendar.h"
#include "installer/testing/recording_error_sink.h"
#include "installer/testing/temp_dir.h"

namespace installer {
namespace {

using ::testing::HasSubstr;

// Runs a shell command and returns everything it printed. A nonzero exit fails the test and shows
// the command with its output, but the test still goes on; if the pipe cannot be opened, an empty
// string comes back.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

class DbfFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "the tables cannot be made or read back without " << missing;
    ::mkdir((tmp_ / "c").c_str(), 0755);
    RunCommand(std::string(BLARON_INSTALLER_TESTDATA) + "/make_dbf_fixtures " + (tmp_ / "c") + " 2>&1");
  }

  // The other programs these tests need that the machine lacks, by name.
  static std::string MissingTools() {
    std::string missing;
    for (const char* tool : {"dbfcreate", "dbfadd"}) {
      // command -v looks each tool up on PATH without running it.
      if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
        missing += std::string(missing.empty() ? "" : ", ") + "shapelib's " + tool;
      }
    }
    // One import checks both Python modules: dbf, which builds tables, and dbfread, which reads
    // them back.
    if (std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") != 0) {
      missing += std::string(missing.empty() ? "" : ", ") + "python3-dbf and python3-dbfread";
    }
    return missing;
  }

  // The byte ranges of BLVAL of the given records, as the file's own header
  // lays them out (BLPARM is the first field and BLVAL the second in both).
  static std::vector<std::pair<std::size_t, std::size_t>> ValueRanges(const std::string& bytes,
                                                                      std::vector<std::size_t> records) {
    // Reading through unsigned char stops bytes above 127 from being sign-extended.
    auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    std::size_t header = u8(8) | (u8(9) << 8);
    std::size_t record = u8(10) | (u8(11) << 8);
    // Only the low width byte at offset 16 of the first two descriptors is read. BLPARM's width
    // gives BLVAL's offset, so with a 97-byte header, 41-byte records and a 10-wide BLPARM, record
    // 1's BLVAL starts at 97 + 41 + 1 + 10 = 149.
    std::size_t parm = u8(32 + 16);
    std::size_t val = u8(64 + 16);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t r : records) ranges.emplace_back(header + r * record + 1 + parm, val);
    return ranges;
  }

  // Every byte outside the allowed ranges must be unchanged, and the sizes must match, so nothing
  // may be appended or cut.
  static void ExpectOnlyChanged(const std::string& before, const std::string& after,
                                std::vector<std::pair<std::size_t, std::size_t>> allowed) {
    allowed.emplace_back(1, 3);  // the last-update date
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      bool inside = false;
      for (auto [from, length] : allowed) inside = inside || (i >= from && i < from + length);
      if (!inside) {
        EXPECT_EQ(before[i], after[i]) << "byte " << i << " changed";
      }
    }
  }

  TempDir tmp_;
  // The tests open C:\SHAPELIB.DBF and then read tmp_/c/shapelib.dbf, so drive C resolves into
  // that directory.
  HostFileService files_{DriveMap(tmp_ / "c", tmp_ / "c")};
  RecordingErrorSink sink_;
  // The dumps expect this date after the close.
  FixedCalendar calendar_{{2031, 5, 17}};
};

TEST_F(DbfFixtureTest, ChangesOnlyTheValueBytesAndTheDateOfAShapelibTable) {
  const std::string path = tmp_ / "c/shapelib.dbf";
  const std::string before = TempDir::Read(path);
  {
    WorkArea area(files_, calendar_, sink_);
    area.Use("C:\\SHAPELIB.DBF");
    ASSERT_TRUE(area.IsOpen());
    ASSERT_TRUE(area.Locate("COMMPORT"));
    area.ReplaceValue("1");
    ASSERT_TRUE(area.Locate("ECNAME"));
    area.ReplaceValue("A name of exactly 26 chars");
    // A missing record is a plain miss, with no alert, as the empty sink then shows.
    EXPECT_FALSE(area.Locate("DPREFIX"));
    area.CloseAll();
  }
  EXPECT_TRUE(sink_.errors.empty());
  const std::string after = TempDir::Read(path);
  // Records 1 and 2 are the ones written to, so only their BLVAL bytes may differ.
  ExpectOnlyChanged(before, after, ValueRanges(before, {1, 2}));

  std::string dump = RunCommand(std::string(BLARON_INSTALLER_TESTDATA) + "/dump_dbf " + path);
  EXPECT_THAT(dump, HasSubstr("date 2031-05-17\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='PDISABLE' BLVAL='Y' COUNT=1 NOTE='first'\n"));
  // The blanks in front of COMMPORT come from the table as created; the search above still found
  // this record.
  EXPECT_THAT(dump, HasSubstr("record BLPARM='  COMMPORT' BLVAL='1' COUNT=2 NOTE='second'\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='ECNAME' BLVAL='A name of exactly 26 chars' COUNT=3 NOTE='third'\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='ECPAGER' BLVAL='5550000' COUNT=4 NOTE='fourth'\n"));
}

TEST_F(DbfFixtureTest, FindsDeletedRecordsAndKeepsTheMemoFileOfAPython3DbfTable) {
  const std::string path = tmp_ / "c/dbfpy.dbf";
  const std::string before = TempDir::Read(path);
  const std::string memo_before = TempDir::Read(tmp_ / "c/dbfpy.dbt");
  {
    WorkArea area(files_, calendar_, sink_);
    area.Use("C:\\DBFPY.DBF");
    ASSERT_TRUE(area.IsOpen());
    // The deleted COMMPORT record comes first, and a search counts it.
    ASSERT_TRUE(area.Locate("COMMPORT"));
    area.ReplaceValue("1");
    ASSERT_TRUE(area.Locate("PDISABLE"));
    // The 60 characters are cut to BLVAL's width, which the dump shows as 40.
    area.ReplaceValue(std::string(60, 'v'));
    area.CloseAll();
  }
  EXPECT_TRUE(sink_.errors.empty());
  const std::string after = TempDir::Read(path);
  // The deleted record 0 and record 1 were written to; the memo file must stay byte for byte the
  // same.
  ExpectOnlyChanged(before, after, ValueRanges(before, {0, 1}));
  EXPECT_EQ(TempDir::Read(tmp_ / "c/dbfpy.dbt"), memo_before);

  std::string dump = RunCommand(std::string(BLARON_INSTALLER_TESTDATA) + "/dump_dbf " + path);
  EXPECT_THAT(dump, HasSubstr("date 2031-05-17\n"));
  EXPECT_THAT(dump, HasSubstr("deleted BLPARM='COMMPORT' BLVAL='1' NOTE='memo of a deleted record' "
                              "SINCE=datetime.date(1999, 1, 2) ON=True\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='PDISABLE' BLVAL='" + std::string(40, 'v') +
                              "' NOTE='memo text' SINCE=datetime.date(2001, 3, 4) ON=False\n"));
  // A second COMMPORT record keeps its old value, because only the first match was changed.
  EXPECT_THAT(dump, HasSubstr("record BLPARM='COMMPORT' BLVAL='2' NOTE='' SINCE=None ON=True\n"));
}

TEST_F(DbfFixtureTest, WritesBlvalBehindACharacterFieldWiderThan255OfAPython3DbfTable) {
  const std::string path = tmp_ / "c/wide.dbf";
  const std::string before = TempDir::Read(path);
  {
    WorkArea area(files_, calendar_, sink_);
    area.Use("C:\\WIDE.DBF");
    ASSERT_TRUE(area.IsOpen());
    ASSERT_TRUE(area.Locate("COMMPORT"));
    area.ReplaceValue("1");
    ASSERT_TRUE(area.Locate("PDISABLE"));
    area.ReplaceValue("N");
    area.CloseAll();
  }
  EXPECT_TRUE(sink_.errors.empty());
  // BLPARM 10, NOTE 300, BLVAL 30: BLVAL starts 311 bytes into a record.
  const std::size_t header = 32 + 3 * 32 + 1;
  const std::size_t record = 1 + 10 + 300 + 30;
  const std::string after = TempDir::Read(path);
  // The header is 32 + 96 + 1 = 129 bytes and BLVAL starts 1 + 310 bytes into a record, so the
  // ranges start at 440 and at 129 + 341 + 311 = 781.
  ExpectOnlyChanged(before, after, {{header + 1 + 310, 30}, {header + record + 1 + 310, 30}});

  std::string dump = RunCommand(std::string(BLARON_INSTALLER_TESTDATA) + "/dump_dbf " + path);
  EXPECT_THAT(dump, HasSubstr("date 2031-05-17\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='PDISABLE' NOTE='a note " + std::string(290, 'n') + "end' BLVAL='N'\n"));
  EXPECT_THAT(dump, HasSubstr("record BLPARM='COMMPORT' NOTE='short note' BLVAL='1'\n"));
}

TEST_F(DbfFixtureTest, AShapelibTableWhoseBlvalIsANumberIsCorruptAndLeftAlone) {
  const std::string path = tmp_ / "c/numval.dbf";
  const std::string before = TempDir::Read(path);
  {
    WorkArea area(files_, calendar_, sink_);
    area.Use("C:\\NUMVAL.DBF");
    EXPECT_FALSE(area.IsOpen());
    EXPECT_FALSE(area.Locate("COMMPORT"));
    // Searching and writing in an area that failed to open must change nothing; the file stays
    // byte for byte the same.
    area.ReplaceValue("1");
    area.CloseAll();
  }
  ASSERT_FALSE(sink_.errors.empty());
  // The alert is corruption, with neither Retry nor Default offered.
  EXPECT_EQ(sink_.errors[0].genericCode, GenericCode::kCorruptionDetected);
  EXPECT_EQ(sink_.errors[0].serviceCode, 1012);
  EXPECT_FALSE(sink_.errors[0].retryAllowed);
  EXPECT_FALSE(sink_.errors[0].defaultAllowed);
  EXPECT_EQ(TempDir::Read(path), before);
}

TEST_F(DbfFixtureTest, AMemoTableWithoutItsMemoFileDoesNotOpen) {
  // With the .DBT gone, the 83h table fails at its memo file, and the name reported is the one
  // MemoPath derives.
  std::filesystem::remove(tmp_ / "c/dbfpy.dbt");
  DbfTable::Opened opened = DbfTable::Open(files_, "C:\\DBFPY.DBF");
  EXPECT_FALSE(opened.table);
  EXPECT_EQ(opened.failure, DbfTable::Failure::kMemoOpen);
  EXPECT_EQ(opened.dos_error, dos_error::kFileNotFound);
  EXPECT_EQ(opened.file_name, "C:\\DBFPY.DBT");
}

TEST_F(DbfFixtureTest, ATableCutShortOfItsRecordsIsCorruptNotACrash) {
  const std::string path = tmp_ / "c/shapelib.dbf";
  std::string bytes = TempDir::Read(path);
  // Removing 60 bytes leaves less than header + count × record length, so the header's promise
  // cannot be kept.
  TempDir::Write(path, bytes.substr(0, bytes.size() - 60));
  DbfTable::Opened opened = DbfTable::Open(files_, "C:\\SHAPELIB.DBF");
  EXPECT_FALSE(opened.table);
  EXPECT_EQ(opened.failure, DbfTable::Failure::kBadHeader);
  EXPECT_EQ(opened.file_name, "C:\\SHAPELIB.DBF");
}

}  // namespace
}  // namespace installer
