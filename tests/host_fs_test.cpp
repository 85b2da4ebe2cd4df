// Drive C: on the host: DOS paths to host paths and dropped host paths to
// DOS paths.
#include "host/host_fs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

// DOS opens a device for a name whose base is a device's, whatever its
// extension and case, in a folder's name too: the archivers would read and
// write the device, not the file.
TEST_F(DosDriveTest, DeviceNamesAreRefused) {
  const std::string d = Drive();
  struct Case {
    std::string file;    // relative to the drive
    std::string device;  // the component refused; "" when the file is taken
  };
  const Case cases[] = {
      {"in/CON.ZIP", "CON.ZIP"},   {"in/nul", "nul"},           {"in/AUX.ZIP", "AUX.ZIP"},
      {"in/PRN", "PRN"},           {"in/LPT1.ZIP", "LPT1.ZIP"}, {"in/COM9.ARJ", "COM9.ARJ"},
      {"in/lpt9.lzh", "lpt9.lzh"}, {"in/CLOCK$", "CLOCK$"},     {"NUL/A.ZIP", "NUL"},
      {"in/CONS.ZIP", ""},         {"in/COM10.ZIP", ""},        {"in/COM0.ZIP", ""},
      {"in/LPT.ZIP", ""},          {"in/NULL.ZIP", ""},         {"in/CLOCK.ZIP", ""},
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

// The batch and the log are never written through a link: its target may
// lie anywhere, outside drive C: too. Neither a link to a file nor a
// dangling one is opened for writing, and the target stays as it was.
TEST_F(DosDriveTest, WritingDoesNotFollowALink) {
  test::TestPlatform outside;
  outside.WriteFile("TARGET.TXT", "not yours");
  std::filesystem::create_symlink(outside.Host("TARGET.TXT"), plat.Host("THEBATCH.BAT"));
  std::filesystem::create_symlink(outside.Host("NEW.TXT"), plat.Host("VORLANX.LOG"));
  for (const char* mode : {"w", "w+", "at"}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(plat.Open("C:\\THEBATCH.BAT", mode));
    EXPECT_FALSE(plat.Open("C:\\VORLANX.LOG", mode));
  }
  EXPECT_EQ("not yours", outside.ReadFile("TARGET.TXT"));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("NEW.TXT")));
  EXPECT_TRUE(plat.IsSymbolicLink("C:\\THEBATCH.BAT"));
  EXPECT_TRUE(plat.IsSymbolicLink("\\vorlanx.log"));  // dangling
  EXPECT_FALSE(plat.IsSymbolicLink("C:\\NONE.TXT"));

  // A file of the drive itself is written, created or appended to.
  plat.WriteFile("OWN.TXT", "old");
  auto own = plat.Open("C:\\OWN.TXT", "at");
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->Write("+"));
  own.reset();
  auto made = plat.Open("C:\\NEW.TXT", "w+");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Write("new"));
  made.reset();
  EXPECT_EQ("old+", plat.ReadFile("OWN.TXT"));
  EXPECT_EQ("new", plat.ReadFile("NEW.TXT"));
  EXPECT_FALSE(plat.IsSymbolicLink("C:\\OWN.TXT"));
}

// A work folder is made when it is missing and must then be a folder of
// the drive that files can be made in; else the reason, for the user.
TEST_F(DosDriveTest, MakeWorkFolder) {
  test::TestPlatform outside;
  plat.WriteFile("VORLANX/OLD.TXT", "kept");
  plat.WriteFile("QUIBTMP", "a file");
  std::filesystem::create_symlink(outside.FileSystem().DriveDir(), plat.Host("LINKED"));
  std::filesystem::create_symlink(outside.Host("GONE"), plat.Host("DANGLING"));
  struct Case {
    const char* folder;
    std::string why;  // the start of the reason; "" when it can be used
  };
  const Case cases[] = {
      {"\\VORLANX", ""},         // there already
      {"\\VORLANX\\ERROR", ""},  // made
      {"\\vorlanx\\error", ""},  // the same, in other letters
      {"\\QUIBTMP", "a file of that name is in the way"},
      {"\\LINKED", "it is a symbolic link, not a folder"},
      {"\\DANGLING", "it is a symbolic link, not a folder"},
      {"\\NONE\\1", "it cannot be made ("},  // its parent is missing
      {"D:\\VORLANX", "it is not on drive C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string why = plat.MakeWorkFolder(c.folder);
    EXPECT_EQ(c.why, why.substr(0, c.why.size())) << why;
    EXPECT_EQ(c.why.empty(), why.empty()) << why;
  }
  EXPECT_TRUE(std::filesystem::is_directory(plat.Host("VORLANX/ERROR")));
  EXPECT_EQ("kept", plat.ReadFile("VORLANX/OLD.TXT"));
  EXPECT_EQ("a file", plat.ReadFile("QUIBTMP"));
  EXPECT_TRUE(std::filesystem::is_empty(outside.FileSystem().DriveDir()));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("GONE")));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("NONE")));
}

TEST_F(DosDriveTest, MakeWorkFolderThatCannotBeWrittenTo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  std::filesystem::create_directories(plat.Host("QUIBTMP"));
  std::filesystem::permissions(plat.Host("QUIBTMP"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  EXPECT_EQ("files cannot be made in it", plat.MakeWorkFolder("\\QUIBTMP"));
  std::filesystem::permissions(plat.Host("QUIBTMP"), std::filesystem::perms::owner_all);
}

// RemoveFile takes a regular file only: not a folder, and not a link (nor
// the file it points to).
TEST_F(DosDriveTest, RemoveFileRemovesOnlyAFile) {
  test::TestPlatform outside;
  outside.WriteFile("TARGET.TXT", "not yours");
  plat.WriteFile("VORLANX/NOCOMENT.TXT", "");
  std::filesystem::create_directories(plat.Host("VORLANX/EMPTY"));
  std::filesystem::create_symlink(outside.Host("TARGET.TXT"), plat.Host("VORLANX/LINK.TXT"));
  EXPECT_TRUE(plat.RemoveFile("\\VORLANX\\NOCOMENT.TXT"));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX/NOCOMENT.TXT")));
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\NOCOMENT.TXT"));  // gone already
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\EMPTY"));
  EXPECT_TRUE(std::filesystem::is_directory(plat.Host("VORLANX/EMPTY")));
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\LINK.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(plat.Host("VORLANX/LINK.TXT")));
  EXPECT_EQ("not yours", outside.ReadFile("TARGET.TXT"));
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
