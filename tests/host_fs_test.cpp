// Drive C: on the host: DOS paths to host paths and dropped host paths to
// DOS paths, from the folder listings it keeps; files read through their
// buffers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "host/drive.h"
#include "host/dropped_path.h"
#include "host/folder_index.h"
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
      {d, "", "it is a folder, not a file"},  // the drive's own directory is no file
      {d + "/in", "", "it is a folder, not a file"},
      {"/etc", "", "it is a folder, not a file"},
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

// A dropped file that is not there still has its DOS path, also in a
// folder that is not there (gone, or removed by the drop's tidy-up): the
// drop then says that it cannot be opened (not that "" is no DOS name,
// which the folder's trailing separator once made of it).
TEST_F(DosDriveTest, AFileInAMissingFolderHasItsDosPath) {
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

// The folders' listings are kept, and give the answers a fresh look at the
// folder gives, in a folder of many files too: the DOS path of a dropped
// file or why it has none (its twins that differ in case included), and
// the host file a DOS path names (the exact spelling first, else the first
// in byte order). Asked again, from the kept listing, the answers stay.
TEST_F(DosDriveTest, KeptListingsGiveTheAnswersOfAFreshLook) {
  const std::string d = Drive();
  for (int i = 0; i < 500; ++i) plat.WriteFile("many/F" + std::to_string(1000 + i) + ".ZIP", "");
  for (const char* f : {"many/x.zip", "many/X.ZIP", "many/Mixed.Arj", "many/long-name.zip",
                        "many/CON.ZIP", "many/a.txt", "many/A.TXT", "MANY2/b.zip", "many2/c.zip"}) {
    plat.WriteFile(f, "");
  }
  struct Dropped {
    std::string host;  // relative to the drive
    std::string dos;   // "" when refused
    std::string why;   // part of the reason
  };
  const Dropped dropped[] = {
      {"many/F1234.ZIP", "C:\\many\\F1234.ZIP", ""},
      {"many/Mixed.Arj", "C:\\many\\Mixed.Arj", ""},
      {"many/x.zip", "", "differs only in case"},
      {"many/X.ZIP", "", "differs only in case"},
      {"many/long-name.zip", "", "not a DOS name"},
      {"many/CON.ZIP", "", "names a DOS device"},
      {"MANY2/b.zip", "", "\"MANY2\" has a twin that differs only in case"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Dropped& c : dropped) {
      SCOPED_TRACE(c.host + (round > 0 ? ", asked again" : ""));
      const DroppedPath fresh = HostToDos(d, d + "/" + c.host);
      const DroppedPath kept = plat.DosPathOf(d + "/" + c.host);
      for (const DroppedPath& got : {fresh, kept}) {
        EXPECT_EQ(c.dos, got.dos);
        EXPECT_EQ(c.dos.empty(), !got.ok);
        EXPECT_NE(std::string::npos, got.why.find(c.why)) << got.why;
      }
      EXPECT_EQ(fresh.why, kept.why);
    }
  }
  struct Named {
    const char* dos;
    std::string host;  // relative to the drive
  };
  const Named named[] = {
      {"C:\\MANY\\f1234.zip", "many/F1234.ZIP"}, {"C:\\MANY\\a.txt", "many/a.txt"},
      {"C:\\MANY\\A.TXT", "many/A.TXT"},         {"C:\\MANY\\a.Txt", "many/A.TXT"},
      {"C:\\MANY\\NEW.ZIP", "many/NEW.ZIP"},     {"\\many2\\c.zip", "many2/c.zip"},
      {"\\Many2\\B.ZIP", "MANY2/b.zip"},
  };
  DirectoryIndex index;
  for (int round = 0; round < 2; ++round) {
    for (const Named& c : named) {
      SCOPED_TRACE(std::string(c.dos) + (round > 0 ? ", asked again" : ""));
      EXPECT_EQ(d + "/" + c.host, DosToHost(d, c.dos));
      EXPECT_EQ(d + "/" + c.host, DosToHost(d, c.dos, {}, &index));
      EXPECT_EQ(d + "/" + c.host, plat.FileSystem().Resolve(c.dos));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "a.txt"}), NamesIgnoringCase(d + "/many", "a.TXT"));
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "a.txt"}),
            NamesIgnoringCase(d + "/many", "a.TXT", &index));
}

// Outside a drop another program may change the drive: a name that a kept
// listing lacks is looked for again when its folder has changed since, and
// each drop begins with fresh listings. While a drop lasts the listings it
// read are trusted: a name they lack is not there.
TEST_F(DosDriveTest, WhatAnotherProgramMadeIsFound) {
  HostFileSystem& fs = plat.FileSystem();
  const std::string d = Drive();
  plat.WriteFile("IN/OLD.ZIP", "");
  EXPECT_FALSE(plat.Exists("C:\\IN\\NEW.ZIP"));  // its folder's listing is kept now
  plat.WriteFile("IN/new.zip", "made by another program");
  EXPECT_TRUE(plat.Exists("C:\\IN\\NEW.ZIP"));
  EXPECT_EQ(d + "/IN/new.zip", fs.Resolve("C:\\IN\\NEW.ZIP"));
  EXPECT_EQ("C:\\IN\\new.zip", plat.DosPathOf(d + "/IN/new.zip").dos);
  auto opened = plat.Open("C:\\IN\\NEW.ZIP", "rb");
  ASSERT_TRUE(opened);
  char buf[8] = {};
  EXPECT_EQ(sizeof buf, opened->Read(buf, sizeof buf));

  // Made between two drops: the next drop finds it.
  EXPECT_FALSE(plat.Exists("C:\\IN\\NEXT.ZIP"));
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_FALSE(plat.Exists("C:\\IN\\LATER.ZIP"));
  plat.UnlockBatch();
  plat.WriteFile("IN/NEXT.ZIP", "");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_TRUE(plat.Exists("C:\\IN\\NEXT.ZIP"));

  // Made while a drop lasts: not there for the drop, there after it.
  plat.WriteFile("IN/LATER.ZIP", "");
  EXPECT_FALSE(plat.Exists("C:\\IN\\LATER.ZIP"));
  plat.UnlockBatch();
  EXPECT_TRUE(plat.Exists("C:\\IN\\LATER.ZIP"));
}

// The program's own changes are seen at once, also while a drop trusts its
// listings: a file it made, a folder it made, and what it removed (the
// twin left of two is a twin no more). A folder it removed takes its
// listing and its held descriptor along: made again, it shows what it
// holds now, and its files open.
TEST_F(DosDriveTest, OwnChangesAreSeenAtOnce) {
  plat.WriteFile("QUIBTMP/1/A.TXT", "extracted");
  plat.WriteFile("QUIBTMP/1/SUB/B.TXT", "extracted");
  plat.WriteFile("VORLANX/GONE.TXT", "");
  plat.WriteFile("VORLANX/t.txt", "");
  plat.WriteFile("VORLANX/T.TXT", "");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  ASSERT_FALSE(plat.DosPathOf(plat.Host("VORLANX/t.txt")).ok);  // a twin
  for (const char* path :
       {"C:\\QUIBTMP\\1\\A.TXT", "C:\\QUIBTMP\\1\\SUB\\B.TXT", "C:\\VORLANX\\NEW.TXT",
        "C:\\VORLANX\\ADDED.TXT", "C:\\VORLANX\\ERROR"}) {
    plat.Exists(path);  // every folder's listing is read
  }
  ASSERT_TRUE(plat.Open("C:\\QUIBTMP\\1\\A.TXT", "rb"));  // its folder held open
  struct Step {
    const char* what;
    std::function<bool()> change;  // true when it succeeded
    const char* path;
    bool there;  // afterwards
  };
  const Step steps[] = {
      {"a file made", [&] { return plat.Open("C:\\VORLANX\\NEW.TXT", "w") != nullptr; },
       "c:\\vorlanx\\new.txt", true},
      {"a file appended to, made",
       [&] { return plat.Open("C:\\VORLANX\\ADDED.TXT", "at") != nullptr; },
       "C:\\VORLANX\\ADDED.TXT", true},
      {"a folder made", [&] { return plat.MakeWorkFolder("\\VORLANX\\ERROR").empty(); },
       "C:\\VORLANX\\ERROR", true},
      {"a file removed", [&] { return plat.RemoveFile("C:\\VORLANX\\NEW.TXT"); },
       "C:\\VORLANX\\NEW.TXT", false},
      {"a folder removed", [&] { return plat.RemoveDir("C:\\VORLANX\\ERROR"); },
       "C:\\VORLANX\\ERROR", false},
      {"a tree removed", [&] { return plat.RemoveTree("\\QUIBTMP\\1"); }, "C:\\QUIBTMP\\1", false},
      {"a tree removed: its files", [] { return true; }, "C:\\QUIBTMP\\1\\A.TXT", false},
      {"a tree removed: its folders' files", [] { return true; }, "C:\\QUIBTMP\\1\\SUB\\B.TXT",
       false},
      {"a folder made again", [&] { return plat.MakeWorkFolder("\\QUIBTMP\\1").empty(); },
       "C:\\QUIBTMP\\1", true},
      {"a folder made again: what it holds now",
       [&] {
         plat.WriteFile("QUIBTMP/1/C.TXT", "made again");
         return true;
       },
       "C:\\QUIBTMP\\1\\C.TXT", true},
      {"one of two twins removed", [&] { return plat.RemoveFile("C:\\VORLANX\\T.TXT"); },
       "C:\\VORLANX\\T.TXT", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.change());
    EXPECT_EQ(step.there, plat.Exists(step.path)) << step.path;
  }
  EXPECT_TRUE(plat.Exists("C:\\VORLANX\\GONE.TXT"));
  EXPECT_EQ("C:\\VORLANX\\t.txt", plat.DosPathOf(plat.Host("VORLANX/t.txt")).dos);  // no twin now
  auto again = plat.Open("C:\\QUIBTMP\\1\\C.TXT", "rb");
  ASSERT_TRUE(again);
  char buf[16] = {};
  EXPECT_EQ("made again", std::string(buf, again->Read(buf, sizeof buf)));
  plat.UnlockBatch();
}

// The DOS path just given for a dropped file opens that file without a new
// look-up, but only while the listings are the ones it was checked
// against: once they are read again (a new drop), the file that another
// program renamed in case meanwhile is found under its new spelling, and
// the file it removed is gone.
TEST_F(DosDriveTest, TheLastDroppedFileOpensAsItIsNow) {
  const std::string d = Drive();
  plat.WriteFile("IN/demo.zip", "old bytes");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  const DroppedPath dropped = plat.DosPathOf(d + "/IN/demo.zip");
  ASSERT_TRUE(dropped.ok);
  EXPECT_EQ("C:\\IN\\demo.zip", dropped.dos);
  ASSERT_TRUE(plat.Open(dropped.dos, "rb"));
  plat.UnlockBatch();

  std::filesystem::rename(d + "/IN/demo.zip", d + "/IN/DEMO.ZIP");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  auto renamed = plat.Open(dropped.dos, "rb");
  ASSERT_TRUE(renamed);
  char buf[16] = {};
  EXPECT_EQ("old bytes", std::string(buf, renamed->Read(buf, sizeof buf)));
  EXPECT_EQ(d + "/IN/DEMO.ZIP", plat.FileSystem().Resolve(dropped.dos));
  plat.UnlockBatch();

  const DroppedPath again = plat.DosPathOf(d + "/IN/DEMO.ZIP");
  ASSERT_TRUE(again.ok);
  std::filesystem::remove(d + "/IN/DEMO.ZIP");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_FALSE(plat.Open(again.dos, "rb"));
  plat.UnlockBatch();
}

// A file opened for reading is read through a buffer of its own: the bytes
// are the file's whatever the reads and moves, across the buffer's edges,
// up to the end and past it. The same for a file named by a DOS path and
// for one by the host path the platform handed out.
TEST_F(DosDriveTest, ReadsThroughTheBufferAreTheFilesBytes) {
  std::string bytes;
  for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i % 251);
  plat.WriteFile("IN/BIG.BIN", bytes);
  plat.FileSystem().AllowHostPath(plat.Host("IN/BIG.BIN"));
  struct Step {
    std::int64_t offset;
    Whence whence;
    bool moved;         // the Seek succeeds
    std::size_t n;      // bytes asked for
    std::int64_t from;  // where the expected bytes begin
    std::size_t got;    // how many are obtained
  };
  const Step steps[] = {
      {0, Whence::Set, true, 10, 0, 10},         {505, Whence::Set, true, 20, 505, 20},
      {-3, Whence::Cur, true, 3, 522, 3},        {0, Whence::Set, true, 1300, 0, 1300},
      {-100, Whence::End, true, 200, 1200, 100}, {1000, Whence::Set, true, 600, 1000, 300},
      {5000, Whence::Set, true, 10, 5000, 0},    {-1, Whence::Set, false, 4, 5000, 0},
      {-1301, Whence::End, false, 4, 5000, 0},   {-1, Whence::End, true, 4, 1299, 1},
      {511, Whence::Set, true, 2, 511, 2},       {0, Whence::Set, true, 0, 0, 0},
  };
  for (const std::string& path : {std::string("C:\\IN\\BIG.BIN"), plat.Host("IN/BIG.BIN")}) {
    SCOPED_TRACE(path);
    auto f = plat.Open(path, "rb");
    ASSERT_TRUE(f);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::to_string(s.offset) + " " + std::to_string(static_cast<int>(s.whence)));
      EXPECT_EQ(s.moved, f->Seek(s.offset, s.whence));
      std::string buf(s.n, '?');
      EXPECT_EQ(s.got, f->Read(buf.data(), s.n));
      EXPECT_EQ(bytes.substr(std::min<std::size_t>(s.from, bytes.size()), s.got),
                buf.substr(0, s.got));
      EXPECT_EQ(s.from + static_cast<std::int64_t>(s.got), f->Tell());
    }
    EXPECT_FALSE(f->Write("x"));
  }
  // A file shorter than the block: the read that reaches its end tells its
  // size, and later reads and seeks from its end go by it.
  plat.WriteFile("IN/SMALL.BIN", bytes.substr(0, 100));
  auto small = plat.Open("C:\\IN\\SMALL.BIN", "rb");
  ASSERT_TRUE(small);
  std::string buf(200, '?');
  EXPECT_EQ(100U, small->Read(buf.data(), 200));
  EXPECT_EQ(0U, small->Read(buf.data(), 10));
  EXPECT_TRUE(small->Seek(-10, Whence::End));
  EXPECT_EQ(10U, small->Read(buf.data(), 200));
  EXPECT_EQ(bytes.substr(90, 10), buf.substr(0, 10));
  EXPECT_FALSE(small->Seek(-101, Whence::End));
  // A read past the end of a file longer than the block tells nothing of
  // its size: a seek from the end still goes by the file's own.
  auto big = plat.Open("C:\\IN\\BIG.BIN", "rb");
  ASSERT_TRUE(big);
  EXPECT_EQ(10U, big->Read(buf.data(), 10));
  EXPECT_TRUE(big->Seek(5000, Whence::Set));
  EXPECT_EQ(0U, big->Read(buf.data(), 10));
  EXPECT_TRUE(big->Seek(-22, Whence::End));
  EXPECT_EQ(1278, big->Tell());
  EXPECT_EQ(22U, big->Read(buf.data(), 200));
  EXPECT_EQ(bytes.substr(1278), buf.substr(0, 22));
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
