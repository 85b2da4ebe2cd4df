// Where the batch's guards meet, in real DOSBox with fake archivers: a
// .BAT wrapper that changes drive and folder leaves the archive's lines in
// the archive's own folder, --wait leaves nothing of the batch's copy
// behind, and a batch that stalls at an archive whose number passed over a
// name in the way is reported at that archive. Afterwards every original is
// intact, converted, moved aside or held under its own name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_drive.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// The new archive the fake packer makes of C:\IN\<stem>: its record line.
std::string NewArj(const std::string& stem) {
  return "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*\r\n";
}

// The scanner is a wrapper that moves to its own drive and folder before
// it runs the real one, as many do. The batch goes back to the archive's
// drive W: and its root after the call: the packer packs what was
// extracted, not the scanner's folder, which stays as it was. The
// scanner's exit code still decides (DOSBox's drive change and CD leave
// ERRORLEVEL alone): a find moves the original into VIRUS.
TEST_F(EndToEndTest, AWrapperThatChangesFolderLeavesThePackerInTheArchivesFolder) {
  struct Case {
    const char* what;
    int scan;  // the scanner's exit code
    int status;
    std::vector<std::string> ran;   // the commands the fakes record
    std::vector<std::string> seen;  // what the packer found
    Tree after;                     // drive C: afterwards
  };
  const std::vector<std::string> commands = CommandsFor("DEMO");
  const Case cases[] = {
      {"clean",
       0,
       0,
       commands,
       {"PACK " + commands[2], "SEEN A.TXT", "SEEN B.TXT"},
       WithDirectories({{"IN/DEMO.ARJ", NewArj("DEMO")}})},
      {"a find",
       4,
       3,
       {commands[0], commands[1]},
       {},
       WithDirectories({{"IN/", ""}, {"VORLANX/VIRUS/DEMO.ZIP", kZip}})},
  };
  const std::string wrapper = "@ECHO OFF\r\nC:\r\nCD \\TBAV\r\nC:\\TBAV\\TBSCAN.EXE %1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
    ASSERT_TRUE(drive.Fake("TBSCAN", c.scan, 0, {}, "TBAV"));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
    const std::string scanner = drive.Read("TBAV/TBSCAN.EXE");
    drive.Write("TBAV/SCAN.BAT", wrapper);
    drive.Write("VORLANX.CFG",
                "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\VORLANX.LOG LOG FILE LOCATION\r\n"
                "TBSCAN VIRUS\r\nC:\\TBAV\\SCAN.BAT = SCAN FILE\r\nYES CHECK FOR VIRUS\r\n");
    drive.Write("IN/DEMO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_EQ(drive.Ran(), c.ran);
    EXPECT_EQ(drive.Seen(), c.seen);
    EXPECT_EQ(drive.Read("TBAV/SCAN.BAT"), wrapper);
    EXPECT_EQ(drive.Read("TBAV/TBSCAN.EXE"), scanner);
    EXPECT_EQ(drive.Files(), c.after);
  }
}

// --wait follows the batch to its end, and then the read-only copy DOSBox
// ran is gone with its folder: TMPDIR holds nothing of it, after a batch
// that ran to its end and after one ended as stalled.
TEST_F(EndToEndTest, AfterWaitingNothingOfTheBatchsCopyIsLeft) {
  struct Case {
    const char* what;
    bool hangs;  // the packer never ends
    int status;
  };
  const Case cases[] = {{"to its end", false, 0}, {"stalled", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0,
                           c.hangs ? std::vector<std::string>{"FOREVER=1"}
                                   : std::vector<std::string>{"MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.SetStall(5);
    drive.Write("IN/DEMO.ZIP", kZip);
    const std::string tmp = drive.Beside("tmp");
    fs::create_directories(tmp);

    const ProgramResult r = RunProgram(
        {VORLANX_BUILD_DIR "/vorlanx-drop", "--wait", "IN/DEMO.ZIP"}, drive.DriveDir(),
        {"XDG_CONFIG_HOME=" + drive.Beside(".config"), "SDL_VIDEODRIVER=dummy", "TMPDIR=" + tmp});

    EXPECT_EQ(c.status, r.status) << r.err;
    // Only the batch's own copies count: DOSBox's sound library may leave
    // a folder of its own in TMPDIR when no dummy driver is asked for.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("vorlanx-batch-")) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
  }
}

// A file an extractor left at C:\QUIBTMP\1 makes the drop's one archive
// the batch's archive 2; its packer hangs. The stall names that archive,
// which is held under its own name in its folder \VORLANX\2.
TEST_F(EndToEndTest, AStallAfterANameInTheWayNamesTheArchive) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"FOREVER=1"}));
  drive.SetStall(5);
  drive.Write("QUIBTMP/1", "left by an extractor");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("held C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\2\\DEMO.ZIP\n"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.err.find("it made no progress for 5 seconds at C:\\IN\\DEMO.ZIP, whose archiver may "
                       "hang, and DOSBox was ended"))
      << r.err;
  EXPECT_FALSE(Locked(drive.Host("THEBATCH.BAT")));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/", ""},
                                            {"QUIBTMP/1", "left by an extractor"},
                                            {"VORLANX/2/DEMO.ZIP", kZip}}));
}

}  // namespace
}  // namespace vorlanx
