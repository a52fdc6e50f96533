/*
 * Checks DriveMap::Resolve on a temporary tree whose dist directory is the current directory and
 * whose c directory is drive C:. It also checks LocateDriveC with an environment given as a map.
 */
#include "installer/host/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "installer/testing/temp_dir.h"

namespace installer {
namespace {

class DriveMapTest : public ::testing::Test {
 protected:
  // Both directories must exist, or every name resolves to DOS error 3.
  DriveMapTest() {
    ::mkdir((tmp_ / "dist").c_str(), 0755);
    ::mkdir((tmp_ / "c").c_str(), 0755);
  }
  TempDir tmp_;
  DriveMap map_{tmp_ / "dist", tmp_ / "c"};
};

TEST_F(DriveMapTest, FindsNamesInTheCurrentDirectoryAndOnCWithoutRegardToCase) {
  TempDir::Write(tmp_ / "dist/blarons.exe", "");
  ::mkdir((tmp_ / "c/Blaron").c_str(), 0755);
  TempDir::Write(tmp_ / "c/Blaron/blaron.cfg", "");
  TempDir::Write(tmp_ / "c/autoexec.bat", "");

  struct Case {
    const char* dos;
    std::string host;
    int error;
  };
  // Existing names come back in their host spelling. A missing last name gives 2 and keeps the DOS
  // spelling under the directory found. A missing directory, a file used as one, or any drive but
  // C: gives 3, and then the host path is not checked.
  const Case cases[] = {
      {"BLARONS.EXE", tmp_ / "dist/blarons.exe", 0},
      {"C:\\BLARON\\BLARON.CFG", tmp_ / "c/Blaron/blaron.cfg", 0},
      {"c:\\blaron\\Blaron.Cfg", tmp_ / "c/Blaron/blaron.cfg", 0},
      {"C:\\AUTOEXEC.BAT", tmp_ / "c/autoexec.bat", 0},
      {"C:\\BLARON", tmp_ / "c/Blaron", 0},
      {"C:\\AUTOEXEC.BBL", tmp_ / "c/AUTOEXEC.BBL", 2},
      {"C:\\BLARON\\QUORIX.EXE", tmp_ / "c/Blaron/QUORIX.EXE", 2},
      {"C:\\NOWHERE\\X.EXE", "", 3},
      {"C:\\AUTOEXEC.BAT\\X", "", 3},
      {"D:\\BLARON", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    ResolvedPath r = map_.Resolve(c.dos);
    EXPECT_EQ(r.dos_error, c.error);
    if (!c.host.empty()) {
      EXPECT_EQ(r.host_path, c.host);
    }
  }
}

// Neither file is spelled SRVLIST, so the byte-order rule picks SrvList, whose capital S sorts
// before small s; once an exact match exists it wins over both.
TEST_F(DriveMapTest, PrefersTheExactSpellingThenTheFirstInByteOrder) {
  TempDir::Write(tmp_ / "dist/srvlist.exe", "");
  TempDir::Write(tmp_ / "dist/SrvList.exe", "");
  EXPECT_EQ(map_.Resolve("SRVLIST.EXE").host_path, tmp_ / "dist/SrvList.exe");
  TempDir::Write(tmp_ / "dist/SRVLIST.EXE", "");
  EXPECT_EQ(map_.Resolve("SRVLIST.EXE").host_path, tmp_ / "dist/SRVLIST.EXE");
}

TEST_F(DriveMapTest, ADriveDirectoryThatDoesNotExistIsAnAbsentDrive) {
  DriveMap absent(tmp_ / "dist", tmp_ / "no-such-drive");
  // An absent drive root gives 3 even for a name directly under C:.
  EXPECT_EQ(absent.Resolve("C:\\BLARON").dos_error, 3);
  EXPECT_EQ(absent.Resolve("C:\\AUTOEXEC.BAT").dos_error, 3);
}

TEST(LocateDriveCTest, UsesTheVariableAsGivenOrMakesTheDefaultUnderTheDataDirectory) {
  TempDir tmp;
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string expected;
    bool created;
  };
  // DOS_DRIVE_C is used as given and not created; a relative XDG_DATA_HOME and an empty
  // DOS_DRIVE_C fall back to HOME. The last case uses home2 so that its created check cannot pass
  // on the directory the case before it made.
  const Case cases[] = {
      {"set", {{"DOS_DRIVE_C", tmp / "mine"}, {"HOME", tmp / "home"}}, tmp / "mine", false},
      {"xdg", {{"XDG_DATA_HOME", tmp / "xdg"}, {"HOME", tmp / "home"}}, tmp / "xdg/blaron/drive_c", true},
      {"relative xdg is ignored",
       {{"XDG_DATA_HOME", "rel"}, {"HOME", tmp / "home"}},
       tmp / "home/.local/share/blaron/drive_c",
       true},
      {"empty variable is unset",
       {{"DOS_DRIVE_C", ""}, {"HOME", tmp / "home2"}},
       tmp / "home2/.local/share/blaron/drive_c",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands in for getenv over the case's map; the returned pointers stay valid while cases
    // lives.
    auto getenv_fn = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(LocateDriveC(getenv_fn), c.expected);
    struct stat st {};
    EXPECT_EQ(::stat(c.expected.c_str(), &st) == 0 && S_ISDIR(st.st_mode), c.created);
  }
}

}  // namespace
}  // namespace installer
