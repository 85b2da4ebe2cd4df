// Drive C: on the host: DOS paths to host paths and dropped host paths to
// DOS paths.
#include "host/host_fs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_path.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

class DosDriveTest : public ::testing::Test {
 protected:
  std::string Drive() const { return plat.FileSystem().DriveDir(); }
  test::TestPlatform plat;
};

// DOS path → host path, one component at a time, ignoring case.
TEST_F(DosDriveTest, ResolvesDosPathsIgnoringCase) {
  plat.WriteFile("in/demo.zip", "z");
  plat.WriteFile("twin/A.TXT", "upper");
  plat.WriteFile("twin/a.txt", "lower");
  plat.WriteFile("twin/b.txt", "lower only");
  struct Case {
    const char* dos;
    std::string host;  // relative to the drive; "" means no host path
  };
  const Case cases[] = {
      {"C:\\IN\\DEMO.ZIP", "in/demo.zip"},             // existing entries, any case
      {"c:\\In\\Demo.Zip", "in/demo.zip"},             // drive letter in lower case too
      {"\\IN\\DEMO.ZIP", "in/demo.zip"},               // no drive: the current one
      {"C:\\TWIN\\a.txt", "twin/a.txt"},               // the exact spelling wins
      {"C:\\TWIN\\A.TXT", "twin/A.TXT"},               //
      {"C:\\TWIN\\a.TXT", "twin/A.TXT"},               // else the first in byte order
      {"C:\\TWIN\\B.TXT", "twin/b.txt"},               //
      {"C:\\NEW\\OUT.ARJ", "NEW/OUT.ARJ"},             // being created: as written
      {"C:\\IN\\..\\IN\\.\\DEMO.ZIP", "in/demo.zip"},  // . and ..
      {"C:\\..\\..\\IN", "in"},                        // never above the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Drive() + "/" + c.host, plat.FileSystem().Resolve(c.dos));
  }
  EXPECT_EQ("", plat.FileSystem().Resolve("D:\\IN\\DEMO.ZIP"));  // no drive D:
  // '/' is a separator as in DOS; only a host path the platform handed out
  // passes as it is.
  EXPECT_EQ(Drive() + "/in/demo.zip", plat.FileSystem().Resolve("/IN/DEMO.ZIP"));
  plat.FileSystem().AllowHostPath("/etc/hostname");
  EXPECT_EQ("/etc/hostname", plat.FileSystem().Resolve("/etc/hostname"));
  EXPECT_EQ("upper", plat.ReadFile("twin/A.TXT"));
}

TEST_F(DosDriveTest, CurrentDirectoryForRelativePaths) {
  plat.WriteFile("quibtmp/x.txt", "x");
  EXPECT_TRUE(plat.ChangeDir("\\QUIBTMP"));
  EXPECT_EQ("C:\\QUIBTMP", plat.FileSystem().CurrentDirectory());
  EXPECT_TRUE(plat.Exists("X.TXT"));
  EXPECT_FALSE(plat.ChangeDir("\\NOSUCH"));
  EXPECT_EQ("C:\\QUIBTMP", plat.FileSystem().CurrentDirectory());
  EXPECT_TRUE(plat.ChangeDir("\\"));
  EXPECT_FALSE(plat.Exists("X.TXT"));
}

TEST_F(DosDriveTest, OpenRemoveExists) {
  plat.WriteFile("dir/f.bin", "abc");
  EXPECT_FALSE(plat.Open("C:\\DIR", "rb"));  // a directory is no file
  auto f = plat.Open("C:\\DIR\\F.BIN", "rb");
  ASSERT_TRUE(f);
  char buf[8] = {};
  EXPECT_EQ(3U, f->Read(buf, sizeof buf));
  EXPECT_FALSE(f->Seek(-1, Whence::Set));
  EXPECT_FALSE(plat.RemoveDir("C:\\DIR"));  // not empty
  std::filesystem::remove(plat.Host("dir/f.bin"));
  EXPECT_TRUE(plat.RemoveDir("C:\\DIR"));
  EXPECT_FALSE(plat.Exists("C:\\DIR"));
}

// Dropped host path → DOS path, or refused with its reason.
TEST_F(DosDriveTest, DroppedHostPaths) {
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
      {d, "", "not on drive C:"},  // the drive's own directory is no file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const DroppedPath got = HostToDos(d, c.host);
    EXPECT_EQ(!c.dos.empty(), got.ok) << got.why;
    EXPECT_EQ(c.dos, got.dos);
    EXPECT_EQ(c.host, got.host);
    EXPECT_NE(std::string::npos, got.why.find(c.why)) << got.why;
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
