/*
 * Checks ApplyConfigWrites against an in-memory table that holds four records, using values that
 * ConfigWrites derives from sample answers. The result of 4 shows that at least one write named a
 * record the table lacks, yet all four present records were still written. The file must then
 * match a freshly built table, apart from the stamped date, and no alert may be raised.
 */
#include "installer/files/config_update.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/testing/dbf_builder.h"
#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/fixed_calendar.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

TEST(ApplyConfigWritesTest, WritesEveryRecordFoundAndReportsTheLastMissingOne) {
  FakeDosFileService files;
  files.AddDirectory("C:\\BLARON");
  DbfBuilder table;
  table.Add({"PDISABLE", "Y"}).Add({"DPREFIX", ""}).Add({"POCHECK", "N"}).Add({"ECPAGER", ""});
  files.AddFile(kConfigTable, table.Build());
  RecordingErrorSink sink;
  // This date sets the header bytes expected below: 2026 − 1900 = 126, then month 12 and day 12.
  FixedCalendar calendar({2026, 12, 12});
  WorkArea area(files, calendar, sink);
  area.Use(kConfigTable);
  const std::string name = "Pat" + std::string(23, ' ');
  InstallerVariables answers;
  answers.PORTIN = "1";
  answers.PREIN = "9 ";
  answers.ECNAMEIN = name;
  answers.ECPAGEIN = "5551234       ";
  EXPECT_EQ(ApplyConfigWrites(area, ConfigWrites(answers)), 4);
  // The date is stamped and the file flushed only when the area is closed, so the content is
  // compared afterwards.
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
