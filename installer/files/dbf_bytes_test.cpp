// A table given byte for byte, as a dBASE tool writes it: every word of the
// header is little-endian on disk, whatever the host's byte order, so a
// big-endian host that read one through its own layout shows it here at once.
#include <gtest/gtest.h>

#include <string>

#include "installer/files/dbf_table.h"
#include "installer/testing/fake_dos_file_service.h"

namespace installer {
namespace {

using namespace std::string_literals;

TEST(DbfBytesTest, ReadsTheLittleEndianHeaderAndWritesAtTheOffsetsItGives) {
  const std::string header =
      "\x03\x5F\x0C\x1F"s        // dBASE III, last changed 1995-12-31
      "\x02\x00\x00\x00"s        // 2 records
      "\x61\x00"s                // 97 header bytes: 32, two fields of 32, the end mark
      "\x37\x01"s                // 311 bytes a record
      + std::string(20, '\0') +  //
      "NAME\0\0\0\0\0\0\0C"s     // NAME, character
      + std::string(4, '\0') +   //
      "\x0A\x00"s                // 10 wide
      + std::string(14, '\0') +  //
      "NOTE\0\0\0\0\0\0\0C"s     // NOTE, character
      + std::string(4, '\0') +   //
      "\x2C\x01"s                // 300 wide: the decimals byte holds the high byte
      + std::string(14, '\0') +  //
      "\x0D"s;
  ASSERT_EQ(header.size(), 97u);
  const std::string first = " " + std::string("FIRST     ") + std::string(300, 'a');
  const std::string second = "*" + std::string("SECOND    ") + std::string(299, 'b') + "z";
  FakeDosFileService files;
  files.AddFile("C:\\T.DBF", header + first + second + "\x1A");

  DbfTable::Opened opened = DbfTable::Open(files, "C:\\T.DBF");
  ASSERT_EQ(opened.failure, DbfTable::Failure::kNone);
  DbfTable& table = *opened.table;
  EXPECT_EQ(table.record_count(), 2u);
  ASSERT_EQ(table.fields().size(), 2u);
  EXPECT_EQ(table.fields()[1].name, "NOTE");
  EXPECT_EQ(table.fields()[1].offset, 10u);
  EXPECT_EQ(table.fields()[1].length, 300u);
  EXPECT_EQ(table.Value({.record = 1, .field = 0}), "SECOND    ");
  EXPECT_EQ(table.Value({.record = 1, .field = 1}), std::string(299, 'b') + "z");

  ASSERT_EQ(table.SetValue({.record = 1, .field = 0}, "NEW"), 0);
  ASSERT_EQ(table.Close(DosDate{2026, 12, 13}), 0);
  std::string expected = header + first + "*NEW       " + std::string(299, 'b') + "z" + "\x1A";
  expected.replace(1, 3, "\x7E\x0C\x0D"s);  // 2026-12-13
  EXPECT_EQ(files.Content("C:\\T.DBF"), expected);
}

}  // namespace
}  // namespace installer
