// A drop, from the batch header to the start of the batch: the per-file
// pipeline's filters and the lines each accepted archive gets.
#include "core/drop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/batch.h"
#include "core/state.h"
#include "tests/batch_compare.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using test::Box;
using test::DosLines;
using test::SameBytes;

const std::vector<std::string> kHeader = {
    "MD \\VORLANX", "MD \\VORLANX\\ERROR", "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP",
};

// The start of a ZIP local header made by PKZIP 2 (version 2.0 needed), with
// the given general-purpose flag; no member data follows.
std::string Zip2(unsigned char flag = 0) {
  std::string z("PK\x03\x04\x14\x00", 6);
  z += static_cast<char>(flag);
  z += std::string(23, '\0');
  return z;
}

// An ARJ main header start; `envelope` is the low word of the security
// envelope's position.
std::string Arj(unsigned char envelope = 0) {
  std::string a("\x60\xEA", 2);
  a += std::string(22, '\x01');
  a += static_cast<char>(envelope);
  a += std::string(10, '\0');
  return a;
}

// The lines of one archive converted to ARJ, without scanner or comments.
std::vector<std::string> ZipToArj(const std::string& dos_full, const std::string& dos_base) {
  return {
      "PKUNZIP.EXE -d -o " + dos_base + "  ",
      "@IF ERRORLEVEL == 1 MOVE " + dos_full + " \\VORLANX\\ERROR",
      "@DEL " + dos_full + "  ",
      "ARJ.EXE m -a+ -r+ -y+ -jm " + dos_base + " *.*",
      "@IF ERRORLEVEL == 1 MOVE " + dos_full + " \\VORLANX\\ERROR",
  };
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hWnd = 7;
    settings.x = {};
    settings.x[0] = PKZIP2;
    settings.x[1] = PKZIP1;
    settings.x[2] = ARJ;
    settings.x[3] = HA;
    settings.x[4] = LHA;
    settings.Selection = ARJ;
    settings.LogFile = "C:\\VORLANX.LOG";
    settings.CommentFile = "C:\\COMMENT";
    plat.WriteFile("IN/DEMO.ZIP", Zip2());
  }
  bool Drop(const std::vector<std::string>& paths) { return WMDropFiles(plat.Drop(paths), hWnd); }
  std::string Batch() const { return plat.ReadFile("THEBATCH.BAT"); }
  test::TestPlatform plat;
};

// The example drop: C:\IN\DEMO.ZIP of PKZIP 2 to ARJ, comment stripped and set.
TEST_F(DropTest, ExampleDropToArjWithComments) {
  settings.StripComment = 1;
  settings.AddComment = 1;
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
  EXPECT_TRUE(SameBytes(DosLines(kHeader + ZipToArj("C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO") +
                                 std::vector<std::string>{
                                     "@ARJ.EXE c C:\\IN\\DEMO -zNUL",
                                     "@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT",
                                 }),
                        Batch()));
  EXPECT_EQ(std::vector<std::string>{"\\THEBATCH.BAT"}, plat.starts);
  EXPECT_TRUE(plat.boxes.empty());
  const std::string log = plat.ReadFile("VORLANX.LOG");
  EXPECT_NE(std::string::npos, log.find("  Uncompressing C:\\IN\\DEMO \r\n"));
  EXPECT_NE(std::string::npos, log.find("  Creating New Archive C:\\IN\\DEMO  "));
}

// With the scanner: extraction, scan, delete, creation, each with its move.
TEST_F(DropTest, ExampleDropWithScanner) {
  settings.Check4Virus = 1;
  settings.ScanFile = "TBSCAN.EXE ";
  settings.ScanSwitch = " ad";
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
  EXPECT_TRUE(SameBytes(DosLines(kHeader +
                                 std::vector<std::string>{
                                     "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                                     "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                                     "TBSCAN.EXE   ad  ",
                                     "@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
                                     "@DEL C:\\IN\\DEMO.ZIP  ",
                                     "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                                     "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                                 }),
                        Batch()));
}

TEST_F(DropTest, ExampleDropToSelfExtractingLha) {
  settings.Selection = LHASFX;
  settings.StripComment = 1;
  settings.AddComment = 1;
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
  const std::string move = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR";
  EXPECT_TRUE(SameBytes(DosLines(kHeader +
                                 std::vector<std::string>{
                                     "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                                     move,
                                     "@DEL C:\\IN\\DEMO.ZIP  ",
                                     "LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*",
                                     move,
                                     "LHA.EXE s /a+ /m C:\\IN\\DEMO  ",
                                     move,
                                     "DEL C:\\IN\\DEMO.LZH  ",
                                     move,
                                 }),
                        Batch()));
}

// Several files, in the order of the drop; each filter's skip leaves no
// line, and only the files that cannot be opened or named show a box.
TEST_F(DropTest, SeveralFilesWithEveryFilter) {
  plat.WriteFile("IN/B.ZIP", Zip2());
  plat.WriteFile("IN/NOTES.TXT", "just text, no archive at all");
  plat.WriteFile("IN/OLD.LZH", "whatever is in it");  // LHA by its name
  plat.WriteFile("IN/RAR.DAT", std::string("Rar!\x1a\x07\x00", 7) + std::string(20, '\0'));
  plat.WriteFile("IN/SFX.EXE", Zip2());         // an executable, EXP_EXE off
  plat.WriteFile("PROG.COM/A.ZIP", Zip2());     // ".COM" in a directory name
  plat.WriteFile("IN/STAMPED.ARJ", Arj(0x40));  // security envelope
  plat.WriteFile("IN/PLAIN.ARJ", Arj(0));
  plat.WriteFile("IN/long file.zip", Zip2());
  settings.x[4] = NOT_AN_ARCHIVE;  // LHA no longer converted
  EXPECT_TRUE(Drop({
      "C:\\IN\\DEMO.ZIP",
      "C:\\IN\\NOTES.TXT",            // no archive
      "C:\\IN\\OLD.LZH",              // not on the conversion list
      "C:\\IN\\RAR.DAT",              // RAR: not on the list either
      "C:\\IN\\SFX.EXE",              // executable
      "C:\\PROG.COM\\A.ZIP",          // counts as an executable
      "C:\\IN\\STAMPED.ARJ",          // stamped, BreakAv off
      "C:\\IN\\GONE.ZIP",             // vanished: the identification's box
      plat.Host("IN/long file.zip"),  // no DOS name: refused with its reason
      "C:\\IN\\PLAIN.ARJ",
      "C:\\IN\\B.ZIP",
  }));
  const std::vector<std::string> arj = {
      "ARJ.EXE x -y -jg+ C:\\IN\\PLAIN  ",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\PLAIN.ARJ \\VORLANX\\ERROR",
      "@DEL C:\\IN\\PLAIN.ARJ  ",
      "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\PLAIN *.*",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\PLAIN.ARJ \\VORLANX\\ERROR",
  };
  EXPECT_TRUE(SameBytes(DosLines(kHeader + ZipToArj("C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO") + arj +
                                 ZipToArj("C:\\IN\\B.ZIP", "C:\\IN\\B")),
                        Batch()));
  const unsigned hand = MB_OK | MB_ICONHAND;
  EXPECT_EQ((std::vector<Box>{
                {7, "Could not open C:\\IN\\GONE", "Error", hand},
                {7,
                 "Could not use " + plat.Host("IN/long file.zip") +
                     ": \"long file.zip\" is not a DOS name (8.3 characters)",
                 "ERROR", hand},
            }),
            plat.boxes);
  EXPECT_EQ(1U, plat.starts.size());
}

// A drop whose only file is no archive still writes and starts the header.
TEST_F(DropTest, NoArchiveGivesTheHeaderAlone) {
  plat.WriteFile("IN/NOTES.TXT", "some lines of plain text, no archive");
  EXPECT_TRUE(Drop({"C:\\IN\\NOTES.TXT"}));
  EXPECT_TRUE(SameBytes(DosLines(kHeader), Batch()));
  EXPECT_EQ(1U, plat.starts.size());
  EXPECT_TRUE(plat.boxes.empty());
}

// PKZIP2 to PKZIP2 with Normal2Extra: only a flag low byte of 2 (deflated
// with maximum compression) is skipped.
TEST_F(DropTest, MaximumCompressionShortcut) {
  struct Case {
    std::string bytes;
    ArchiveKind target;
    bool converted;
  };
  const Case cases[] = {
      {Zip2(2), PKZIP2, false},
      {Zip2(0), PKZIP2, true},
      {Zip2(3), PKZIP2, true},                           // the same, encrypted
      {Zip2(2), ARJ, true},                              // another target: no shortcut
      {std::string("PK\x03\x04\x14", 5), PKZIP2, true},  // too short to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Visible(c.bytes.substr(0, 7)) + " to " + std::to_string(c.target));
    plat.WriteFile("IN/DEMO.ZIP", c.bytes);
    settings.Selection = c.target;
    settings.Normal2Extra = 1;
    EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
    EXPECT_EQ(c.converted, Batch() != DosLines(kHeader));
  }
}

// Nothing can convert a kind without an extraction command, nor anything
// while the target has no creation command: such files get no line at all,
// above all no delete line.
TEST_F(DropTest, UnconvertibleFilesAreSkippedWhole) {
  plat.WriteFile("IN/X.DAT", std::string("HA\x02\x00", 4) + std::string(30, 'x'));
  EXPECT_TRUE(Drop({"C:\\IN\\X.DAT"}));  // HA, on the list
  EXPECT_TRUE(SameBytes(DosLines(kHeader), Batch()));
  for (ArchiveKind target : {ArchiveKind{NO_TARGET}, ArchiveKind{RAR}}) {
    settings.Selection = target;
    EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
    EXPECT_TRUE(SameBytes(DosLines(kHeader), Batch()));
  }
  EXPECT_TRUE(plat.ReadFile("VORLANX.LOG").empty());
  EXPECT_TRUE(plat.boxes.empty());
}

TEST_F(DropTest, StampedArchiveNeedsBreakAv) {
  plat.WriteFile("IN/STAMPED.ARJ", Arj(0x40));
  settings.BreakAv = 1;
  EXPECT_TRUE(Drop({"C:\\IN\\STAMPED.ARJ"}));
  EXPECT_NE(std::string::npos, Batch().find("ARJ.EXE x -y -jg+ C:\\IN\\STAMPED  "));
}

// The path's case: DropFile keeps it, FullDropFile is upper case; a '%' is
// doubled in the batch and shown as it is in the log.
TEST_F(DropTest, CaseAndPercentInPaths) {
  plat.WriteFile("pc/100%.zip", Zip2());
  EXPECT_TRUE(Drop({plat.Host("pc/100%.zip")}));
  EXPECT_TRUE(
      SameBytes(DosLines(kHeader + ZipToArj("C:\\PC\\100%%.ZIP", "C:\\pc\\100%%")), Batch()));
  EXPECT_NE(std::string::npos, plat.ReadFile("VORLANX.LOG").find("Uncompressing C:\\pc\\100% "));
  EXPECT_EQ("C:\\PC\\100%.ZIP", current.FullDropFile);
  EXPECT_EQ("C:\\pc\\100%", current.DropFile);
}

// A pipe or device is no archive to open: reading it could wait forever.
TEST_F(DropTest, PipeIsNotOpened) {
  ASSERT_EQ(0, ::mkfifo(plat.Host("IN/PIPE.ZIP").c_str(), 0600));
  EXPECT_TRUE(Drop({"C:\\IN\\PIPE.ZIP", "C:\\IN\\DEMO.ZIP"}));
  EXPECT_TRUE(SameBytes(DosLines(kHeader + ZipToArj("C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
  ASSERT_EQ(1U, plat.boxes.size());
  EXPECT_EQ("Could not open C:\\IN\\PIPE", plat.boxes[0].text);
}

TEST_F(DropTest, BatchThatCannotBeCreatedAbandonsTheDrop) {
  std::filesystem::create_directory(plat.Host("THEBATCH.BAT"));
  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}));
  const unsigned hand = MB_OK | MB_ICONHAND;
  EXPECT_EQ((std::vector<Box>{
                {7, "Cannot open main processing batch file", "Aborting Vorlanx", hand},
                {7, "Cannot open main processing batch file", "Error", hand},
            }),
            plat.boxes);
  EXPECT_TRUE(plat.starts.empty());
}

// Empty work directories are removed before the batch starts; one that
// holds an archive stays.
TEST_F(DropTest, EmptyWorkDirectoriesRemovedBeforeTheStart) {
  std::filesystem::create_directories(plat.Host("QUIBTMP"));
  std::filesystem::create_directories(plat.Host("VORLANX/VIRUS"));
  plat.WriteFile("VORLANX/ERROR/OLD.ZIP", Zip2());
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("QUIBTMP")));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX/VIRUS")));
  EXPECT_TRUE(std::filesystem::exists(plat.Host("VORLANX/ERROR/OLD.ZIP")));
}

// While another batch holds the lock, a drop writes and removes nothing.
TEST_F(DropTest, RefusedWhileABatchRuns) {
  plat.WriteFile("THEBATCH.BAT", "the running batch");
  std::filesystem::create_directories(plat.Host("QUIBTMP"));
  // The running batch's runner holds the lock on the batch file.
  const int runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}));
  EXPECT_EQ("the running batch", Batch());
  EXPECT_TRUE(std::filesystem::exists(plat.Host("QUIBTMP")));
  ASSERT_EQ(1U, plat.boxes.size());
  EXPECT_EQ("A conversion batch is still running; drop the files again when it has ended",
            plat.boxes[0].text);
  EXPECT_TRUE(plat.starts.empty());
  EXPECT_TRUE(plat.BatchRunning());
  ::close(runner);
  EXPECT_FALSE(plat.BatchRunning());
}

}  // namespace
}  // namespace vorlanx
