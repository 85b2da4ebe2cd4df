// Dropped host paths to DOS paths, or refused with the reason: DOS names,
// device names, twins that differ in case, the length of the path.
#include "host/dropped_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

class DroppedPathTest : public ::testing::Test {
 protected:
  std::string Drive() const { return plat.FileSystem().DriveDir(); }
  test::TestPlatform plat;
};

// Dropped host path → DOS path, or refused with its reason.
TEST_F(DroppedPathTest, DroppedHostPaths) {
  const std::string d = Drive();
  plat.WriteFile("in/demo.zip", "");
  plat.WriteFile("in/100%.zip", "");
  plat.WriteFile("in/Mixed.Arj", "");
  plat.WriteFile("twins/x.zip", "");
  plat.WriteFile("twins/X.ZIP", "");
  plat.WriteFile("in/long-name.zip", "");
  // "C:\" and 8 directories of "D2345678\" make 75 characters.
  const std::string deep =
      "D2345678/D2345678/D2345678/D2345678/D2345678/D2345678/D2345678/D2345678/";
  plat.WriteFile(deep + "A.ZI", "");
  plat.WriteFile(deep + "A.ZIP", "");
  struct Case {
    std::string host;
    std::string dos;  // "" when refused
    std::string why;  // part of the reason
  };
  const std::string deep_dos =
      "C:\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\D2345678\\";
  const Case cases[] = {
      {d + "/in/demo.zip", "C:\\in\\demo.zip", ""},  // the case is kept
      {d + "/in/Mixed.Arj", "C:\\in\\Mixed.Arj", ""},
      {d + "/in/100%.zip", "C:\\in\\100%.zip", ""},  // '%' is a DOS name character
      {d + "/in/../in/demo.zip", "C:\\in\\demo.zip", ""},
      {d + "/" + deep + "A.ZI", deep_dos + "A.ZI", ""},  // 79 characters
      {d + "/" + deep + "A.ZIP", "", "longer than 79"},  // 80 characters
      {d + "/in/long-name.zip", "", "not a DOS name"},
      {d + "/twins/x.zip", "", "differs only in case"},
      {"/etc/hostname", "", "not on drive C:"},
      {d, "", "it is a folder, not a file"},  // the drive's own directory is no file
      {d + "/in", "", "it is a folder, not a file"},
      {"/etc", "", "it is a folder, not a file"},
  };
  // Where a folder keeps no twins, the second spelling is the first file.
  const bool twins = test::CaseTwinsCanBeMade(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    if (!twins && c.why == "differs only in case") continue;
    const DroppedPath got = HostToDos(d, c.host);
    EXPECT_EQ(!c.dos.empty(), got.ok) << got.why;
    EXPECT_EQ(c.dos, got.dos);
    EXPECT_EQ(c.host, got.host);
    EXPECT_NE(std::string::npos, got.why.find(c.why)) << got.why;
  }
}

// DOS opens a device for a name whose base is a device's, whatever its
// extension and case, in a folder's name too: the archivers would read and
// write the device, not the file.
TEST_F(DroppedPathTest, DeviceNamesAreRefused) {
  const std::string d = Drive();
  struct Case {
    std::string file;    // relative to the drive
    std::string device;  // the component refused; "" when the file is taken
  };
  const Case cases[] = {
      {"in/CON.ZIP", "CON.ZIP"},
      {"in/nul", "nul"},
      {"in/AUX.ZIP", "AUX.ZIP"},
      {"in/PRN", "PRN"},
      {"in/LPT1.ZIP", "LPT1.ZIP"},
      {"in/COM9.ARJ", "COM9.ARJ"},
      {"in/lpt9.lzh", "lpt9.lzh"},
      {"in/CLOCK$", "CLOCK$"},
      {"NUL/A.ZIP", "NUL"},
      // DOSBox's own: expanded memory, the CD-ROM extension.
      {"in/EMMXXXX0.ZIP", "EMMXXXX0.ZIP"},
      {"in/mscd001.arj", "mscd001.arj"},
      {"MSCD001/A.ZIP", "MSCD001"},
      {"in/EMMXXXX1.ZIP", ""},
      {"in/MSCD002.ZIP", ""},
      {"in/CONS.ZIP", ""},
      {"in/COM10.ZIP", ""},
      {"in/COM0.ZIP", ""},
      {"in/LPT.ZIP", ""},
      {"in/NULL.ZIP", ""},
      {"in/CLOCK.ZIP", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    plat.WriteFile(c.file, "PK");
    const DroppedPath got = HostToDos(d, d + "/" + c.file);
    EXPECT_EQ(c.device.empty(), got.ok) << got.why;
    if (c.device.empty()) {
      EXPECT_EQ(
          "C:\\" + c.file.substr(0, c.file.find('/')) + "\\" + c.file.substr(c.file.find('/') + 1),
          got.dos);
    } else {
      EXPECT_EQ("\"" + c.device + "\" names a DOS device, which DOS would open instead of the file",
                got.why);
    }
  }
}

// A dropped file that is not there still has its DOS path, also in a
// folder that is not there (gone, or removed by the drop's tidy-up): the
// drop then says that it cannot be opened (not that "" is no DOS name,
// which the folder's trailing separator once made of it).
TEST_F(DroppedPathTest, AFileInAMissingFolderHasItsDosPath) {
  const std::string d = Drive();
  plat.WriteFile("in/demo.zip", "");
  struct Case {
    std::string host;
    std::string dos;
  };
  const Case cases[] = {
      {d + "/in/gone.zip", "C:\\in\\gone.zip"},
      {d + "/missing/a.zip", "C:\\missing\\a.zip"},
      {d + "/in/missing/deeper/a.zip", "C:\\in\\missing\\deeper\\a.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    for (const DroppedPath& got : {HostToDos(d, c.host), plat.DosPathOf(c.host)}) {
      EXPECT_TRUE(got.ok) << got.why;
      EXPECT_EQ(c.dos, got.dos);
    }
  }
}

// A DOS name that DOSBox may give another entry of its folder as its short
// name would have DOS reach that entry: refused, in a folder's name too;
// the same name beside entries whose short names differ is taken.
TEST_F(DroppedPathTest, ShortNamesOfOtherEntriesAreRefused) {
  const std::string d = Drive();
  struct Case {
    const char* what;
    std::vector<std::string> beside;  // other entries of the folders, relative to the drive
    std::string file;                 // dropped, relative to the drive
    std::string owner;                // the entry it may reach instead; "" when taken
  };
  const Case cases[] = {
      {"a long name", {"in/LONGNAME1.ZIP"}, "in/LONGNA~1.ZIP", "LONGNAME1.ZIP"},
      {"any number", {"in/LONGNAME1.ZIP"}, "in/LONGNA~7.ZIP", "LONGNAME1.ZIP"},
      {"a long extension", {"in/demo.zipx"}, "in/DEMO~1.ZIP", "demo.zipx"},
      {"blanks", {"in/my demo.zip"}, "in/MYDEMO~1.ZIP", "my demo.zip"},
      {"a case twin", {"in/Twin.zip", "in/TWIN.ZIP"}, "in/TWIN~1.ZIP", "TWIN.ZIP"},
      {"in a folder's name", {"long folder/X.ZIP"}, "LONGFO~1/A.ZIP", "long folder"},
      {"another extension", {"in/LONGNAME1.ARJ"}, "in/LONGNA~1.ZIP", ""},
      {"other letters", {"in/LONGNAME1.ZIP"}, "in/LONGNB~1.ZIP", ""},
      {"a plain name", {"in/LONGNAME.ZIP"}, "in/LONGNA~1.ZIP", ""},
      {"no number", {"in/LONGNAME1.ZIP"}, "in/LONGNA~.ZIP", ""},
  };
  const bool twins = test::CaseTwinsCanBeMade(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!twins && c.what == std::string("a case twin")) continue;
    for (const std::string& other : c.beside) plat.WriteFile(other, "other");
    plat.WriteFile(c.file, "PK");
    const DroppedPath got = HostToDos(d, d + "/" + c.file);
    EXPECT_EQ(c.owner.empty(), got.ok) << got.why;
    if (!c.owner.empty()) {
      EXPECT_NE(std::string::npos,
                got.why.find("may be the short name DOSBox gives \"" + c.owner + "\""))
          << got.why;
    }
    for (const char* dir : {"in", "long folder", "LONGFO~1"}) fs::remove_all(d + "/" + dir);
  }
}

// DOSBox 0.74's short names, whatever number its order of reading gives.
TEST(DosBoxShortNameTest, WhatAHostNameMayBeShortenedTo) {
  struct Case {
    const char* host;
    const char* dos;
    bool may;
  };
  const Case cases[] = {
      {"LONGNAME-notes.arj", "LONGNA~1.ARJ", true},
      {"LONGNAME-notes.arj", "LONGNA~12.ARJ", false},  // the letters give way to the number
      {"LONGNAME-notes.arj", "LONGN~12.ARJ", true},
      {"LONGNAME-notes.arj", "LONGNA~0.ARJ", false},  // numbers start at 1
      {"LONGNAME-notes.arj", "LONGNA~1.ZIP", false},
      {"LONGNAME-notes.arj", "LONGNA~1", false},
      {"notes.text", "NOTES~1.TEX", true},       // the extension cut to three letters
      {"a.b.c.zip", "A~1.ZIP", true},            // the last extension
      {"...hidden.conf", "HIDDEN~1.CON", true},  // leading dots dropped with a long extension
      {"READ ME", "README~1", true},             // no extension: none
      {"ab", "AB~1", true},                      // a short name keeps all its letters
      {"ab", "A~1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.may, DosBoxMayShortenTo(c.host, c.dos)) << c.host << " as " << c.dos;
  }
  for (const char* made : {"LONGNAME-notes.arj", "READ ME", "notes.text", "ABCDEFGHI"}) {
    EXPECT_TRUE(NeedsDosBoxShortName(made)) << made;
  }
  for (const char* plain : {"LONGNAME.ZIP", "readme.txt", "A.B.C", "X~1.ZIP"}) {
    EXPECT_FALSE(NeedsDosBoxShortName(plain)) << plain;
  }
}

TEST(DosNameTest, Names) {
  for (const char* good :
       {"A", "ABCDEFGH", "ABCDEFGH.ZIP", "A.B", "100%.ZIP", "~$!#&'(.)-@", "^_`{}.~"}) {
    EXPECT_TRUE(IsDosName(good)) << good;
  }
  for (const char* bad :
       {"", ".ZIP", "ABCDEFGHI", "A.", "A.ZIPX", "A B.ZIP", "A.B.C", "A+B", "\xC4"}) {
    EXPECT_FALSE(IsDosName(bad)) << bad;
  }
}

}  // namespace
}  // namespace vorlanx
