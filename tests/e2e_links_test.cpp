// Links, held originals and the end report's names, in real DOSBox: no
// name of the drive leads a write outside it, a file an extractor leaves
// in a holding folder is never named as an original, and the end report
// names each original moved aside by the file it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_drive.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// Every file of a host folder outside the drive with its bytes.
Tree FilesOutside(const test::TestPlatform& outside) {
  Tree tree;
  const fs::path root = outside.FileSystem().DriveDir();
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      tree[fs::relative(e.path(), root).string()] =
          outside.ReadFile(fs::relative(e.path(), root).string());
  }
  return tree;
}

// Names that lead out of drive C: through a link: a dangling link where
// the new archive goes, the batch and the log as second names of files
// outside (a copy of the drive made with hard links), the log's folder a
// link to a folder outside. The batch writes nothing outside: every file
// there keeps its bytes, and none is made.
TEST_F(EndToEndTest, NoNameOfTheDriveLeadsAWriteOutsideIt) {
  struct Case {
    const char* what;
    void (*set_up)(const DosDrive&, const test::TestPlatform& outside);
    int status;           // vorlanx-drop's exit status
    std::string message;  // a part of what it says on standard error
    Tree after;           // the drive's files afterwards (a link as its target's)
  };
  const std::string zip = kZip;
  const Case cases[] = {
      {"a dangling link at the new archive's name",
       [](const DosDrive& drive, const test::TestPlatform& outside) {
         fs::create_symlink(outside.Host("NEW.ARJ"), drive.Host("IN/DEMO.ARJ"));
       },
       5,
       "ERROR: Could not convert C:\\IN\\DEMO.ZIP: its new archive C:\\IN\\DEMO.ARJ exists "
       "already",
       {{"IN/DEMO.ZIP", zip}, {"IN/DEMO.ARJ", ""}}},  // the link stays, dangling
      {"the batch and the log as second names of files outside",
       [](const DosDrive& drive, const test::TestPlatform& outside) {
         outside.WriteFile("THEBATCH.BAT", "the copy's batch");
         outside.WriteFile("VORLANX.LOG", "the copy's log");
         fs::create_hard_link(outside.Host("THEBATCH.BAT"), drive.Host("THEBATCH.BAT"));
         fs::create_hard_link(outside.Host("VORLANX.LOG"), drive.Host("VORLANX.LOG"));
       },
       0,
       "",
       {{"IN/DEMO.ARJ", "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*\r\n"}}},
      {"the log's folder a link to a folder outside",
       [](const DosDrive& drive, const test::TestPlatform& outside) {
         outside.WriteFile("OLD.TXT", "outside");
         fs::create_directory_symlink(outside.FileSystem().DriveDir(), drive.Host("LOGS"));
         drive.Write("VORLANX.CFG",
                     "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\LOGS\\VORLANX.LOG LOG FILE "
                     "LOCATION\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
       },
       0,
       "",
       {
           {"IN/DEMO.ARJ", "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*\r\n"},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    test::TestPlatform outside("vorlanx-outside");
    ASSERT_TRUE(ConvertingFakes(drive));
    drive.Write("IN/DEMO.ZIP", kZip);
    c.set_up(drive, outside);
    const Tree outside_before = FilesOutside(outside);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ(outside_before, FilesOutside(outside));
    EXPECT_FALSE(fs::exists(outside.Host("NEW.ARJ")));
    fs::remove(drive.Host("LOGS"));  // a link to outside: no file of the drive
    EXPECT_EQ(WithDirectories(c.after), drive.Files());
    EXPECT_TRUE(drive.Read("THEBATCH.BAT").starts_with("MD ")) << "the drive's own batch";
  }
}

// An extractor that follows a member path with a drive letter out of its
// archive's drive (the one way out that is left) leaves a file in the next
// archive's holding folder. That file is never named as the
// next archive's original, neither in the end report nor when the next
// drop is refused: the original is where it was, and following the
// messages loses nothing.
TEST_F(EndToEndTest, FilePlantedInAHoldingFolderIsNoOriginal) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(
      drive.Fake("PKUNZIP", 0, 0,
                 {"EXTRACT=1", "MAKEDIR='C:\\VORLANX\\2'", "EXTRACTED='C:\\VORLANX\\2\\X.TXT',0"}));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});

  EXPECT_EQ(kZip, drive.Read("IN/OTHER.ZIP"));
  EXPECT_TRUE(fs::exists(drive.Host("VORLANX/2/X.TXT")));
  EXPECT_EQ(std::string::npos, r.out.find("-> C:\\VORLANX\\2\\X.TXT")) << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("untouched C:\\IN\\OTHER.ZIP; not an original, left in its holding "
                       "folder: C:\\VORLANX\\2\\X.TXT\n"))
      << r.out;
  EXPECT_EQ(std::string::npos, r.err.find("only cop")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("C:\\VORLANX\\2\\X.TXT is no original")) << r.err;

  const ProgramResult refused = drive.Drop({"--no-run", "IN/OTHER.ZIP"});
  EXPECT_EQ(1, refused.status) << refused.err;
  EXPECT_EQ(std::string::npos, refused.err.find("only cop")) << refused.err;
  EXPECT_NE(std::string::npos, refused.err.find("C:\\VORLANX\\2\\X.TXT is no original"))
      << refused.err;
  EXPECT_EQ(kZip, drive.Read("IN/OTHER.ZIP"));
}

// Two failing archives of one name from two folders go into ERROR beside
// earlier ones, where MOVE gives them X~9.ZIP and X~10.ZIP: the end report
// names each by the file it is, so that moving them back as told puts
// each where it came from.
TEST_F(EndToEndTest, EndReportNamesEachOriginalInErrorByTheFileItIs) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 1));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
  drive.Write("VORLANX/ERROR/X.ZIP", "earlier");
  for (int n = 1; n <= 8; ++n)
    drive.Write("VORLANX/ERROR/X~" + std::to_string(n) + ".ZIP", "earlier");
  drive.Write("A/X.ZIP", kZip + "from A");
  drive.Write("B/X.ZIP", kZip + "from B");

  const ProgramResult r = drive.Drop({"--wait", "A/X.ZIP", "B/X.ZIP"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(kZip + "from A", drive.Read("VORLANX/ERROR/X~9.ZIP"));
  EXPECT_EQ(kZip + "from B", drive.Read("VORLANX/ERROR/X~10.ZIP"));
  EXPECT_NE(std::string::npos,
            r.out.find("moved-to-error C:\\A\\X.ZIP -> C:\\VORLANX\\ERROR\\X~9.ZIP\n"
                       "moved-to-error C:\\B\\X.ZIP -> C:\\VORLANX\\ERROR\\X~10.ZIP\n"))
      << r.out;
}

}  // namespace
}  // namespace vorlanx
