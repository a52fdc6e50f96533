/*
 * Checks UsesPort for devices that are open, not open, or provided through a held master. It also
 * checks fdinfo parsing of good and malformed tty-index lines, and that names with control or
 * non-ASCII bytes come out on one line.
 */
#include "modemprobe/port_users.h"

#include <gtest/gtest.h>

namespace modemprobe {
namespace {

constexpr DeviceNumbers kPts7{136, 7};
constexpr DeviceNumbers kPts300{136, 300};
constexpr DeviceNumbers kTtyS0{4, 64};
constexpr DeviceNumbers kTtyUsb0{188, 0};

TEST(PortUsersTest, APortOpenElsewhereIsUsedUnlessTheProcessProvidesThatVeryPty) {
  struct Case {
    const char* name;
    ProcessFiles process;
    DeviceNumbers port;
    bool uses;
  } cases[] = {
      {"minicom on a serial port", {812, {kTtyUsb0}, {}}, kTtyUsb0, true},
      {"another device open", {812, {kTtyS0, {136, 8}}, {}}, kTtyUsb0, false},
      {"nothing open", {812, {}, {}}, kPts7, false},
      {"a user of the pty", {900, {kPts7}, {}}, kPts7, true},
      {"socat holds master and slave", {901, {kPts7, {136, 8}}, {7, 8}}, kPts7, false},
      {"iaxmodem holds the master only", {902, {}, {7}}, kPts7, false},
      {"the master of another pty", {903, {kPts7}, {8}}, kPts7, true},
      {"an index past 255", {904, {kPts300}, {300}}, kPts300, false},
      {"a master index is no serial port's", {905, {{4, 7}}, {7}}, DeviceNumbers{4, 7}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsesPort(c.process, c.port), c.uses);
  }
}

TEST(PortUsersTest, ReadsThePtyIndexOfAMasterDescriptor) {
  EXPECT_EQ(PtyIndexFromFdinfo("pos:\t0\nflags:\t0100002\nmnt_id:\t25\nino:\t2\ntty-index:\t3\n"), 3u);
  EXPECT_EQ(PtyIndexFromFdinfo("tty-index:\t1048575"), 1048575u);
  EXPECT_EQ(PtyIndexFromFdinfo("pos:\t0\nflags:\t0100002\n"), std::nullopt);
  EXPECT_EQ(PtyIndexFromFdinfo("tty-index:\t\n"), std::nullopt);
  EXPECT_EQ(PtyIndexFromFdinfo("tty-index:\tx3\n"), std::nullopt);
  // The key must start the line; a longer key that ends in tty-index is not taken.
  EXPECT_EQ(PtyIndexFromFdinfo("xtty-index:\t3\n"), std::nullopt);
}

TEST(PortUsersTest, NamesTheProcessOnOneSafeLine) {
  EXPECT_EQ(InUseByProcess(812, "minicom\n"), "in use by process 812 (minicom)");
  // The escape byte, the tab and both bytes above 0x7F each become '?'; "\?" in the literal is
  // just an escaped '?'.
  EXPECT_EQ(InUseByProcess(9, "a\x1b[2Jb\tc\xc3\xa9\n"), "in use by process 9 (a?[2Jb?c?\?)");
  EXPECT_EQ(InUseByProcess(9, ""), "in use by process 9 ()");
}

}  // namespace
}  // namespace modemprobe
