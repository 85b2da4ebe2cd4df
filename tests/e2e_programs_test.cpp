// What the batch runs, in real DOSBox with fake archivers: a .BAT program
// is called and the batch goes on after it, a program the batch runs is
// never converted, a program file DOS cannot load is refused before the
// batch starts, and a batch that hangs is ended. Afterwards every original
// is intact, converted, moved aside or held under its own name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_drive.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// The configuration of the drive, with the scanner named.
std::string ConfigWithScanner(const std::string& scanner) {
  return "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\VORLANX.LOG LOG FILE LOCATION\r\n"
         "TBSCAN VIRUS\r\n" +
         scanner + " = SCAN FILE\r\nYES CHECK FOR VIRUS\r\n";
}

// The scanner is a .BAT wrapper around the real one. Run by its name it
// would end the batch at the first archive; called, the batch goes on to
// every archive, and the scanner's exit code still reaches the line after
// the call: DOSBox 0.74's CALL only pushes the called file on the
// interpreter's stack of batch files, the next line of the batch is read
// once it ends, and only a program's end sets ERRORLEVEL.
TEST_F(EndToEndTest, ABatchFileProgramIsCalledAndTheBatchGoesOn) {
  struct Case {
    const char* what;
    int scan;           // the scanner's exit code
    const char* end;    // what becomes of each archive
    const char* where;  // where each original ends up ("" when converted)
    int status;
  };
  const Case cases[] = {
      {"clean", 0, "converted", "", 0},
      {"a find", 4, "moved-to-virus", "VORLANX/VIRUS/", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    ASSERT_TRUE(drive.Fake("TBSCAN", c.scan, 0, {}, "TBAV"));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("TBAV/SCAN.BAT", "@C:\\TBAV\\TBSCAN.EXE %1\r\n");
    drive.Write("VORLANX.CFG", ConfigWithScanner("C:\\TBAV\\SCAN.BAT"));
    drive.Write("IN/ONE.ZIP", kZip);
    drive.Write("IN/TWO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.ZIP"});

    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_NE(std::string::npos, drive.Read("THEBATCH.BAT").find("\r\nCALL C:\\TBAV\\SCAN.BAT  ad"))
        << drive.Read("THEBATCH.BAT");
    std::vector<std::string> ran;
    Tree after;
    for (const std::string stem : {"ONE", "TWO"}) {
      const std::string original = "C:\\IN\\" + stem + ".ZIP";
      const std::string line =
          *c.where
              ? std::string(c.end) + " " + original + " -> C:\\VORLANX\\VIRUS\\" + stem + ".ZIP"
              : std::string(c.end) + " " + original + " -> C:\\IN\\" + stem + ".ARJ (not verified)";
      EXPECT_NE(std::string::npos, r.out.find("\n" + line + "\n")) << r.out;
      std::vector<std::string> commands = CommandsFor(stem);
      if (*c.where) commands.pop_back();
      ran.insert(ran.end(), commands.begin(), commands.end());
      if (*c.where) {
        after[std::string(c.where) + stem + ".ZIP"] = kZip;
      } else {
        after["IN/" + stem + ".ARJ"] = "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*\r\n";
      }
    }
    after["IN/"] = "";
    EXPECT_EQ(drive.Ran(), ran);
    EXPECT_EQ(drive.Files(), WithDirectories(after));
  }
}

// With YES EXECUTABLES, the user's own scanner, a self-extractor by its
// first bytes (ARJ's mark among them), is dropped with an archive: it is
// skipped, not moved into VIRUS or converted, and the archive after it is
// scanned by it as every archive is.
TEST_F(EndToEndTest, TheScannerDroppedWithAnArchiveIsNotConverted) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0, 0, {}, "TBAV"));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
  // The header's unused bytes before the program hold ARJ's mark.
  std::string scanner = drive.Read("TBAV/TBSCAN.EXE");
  scanner.replace(28, 4, "RJSX");
  drive.Write("TBAV/TBSCAN.EXE", scanner);
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2 ARJ\r\nYES EXECUTABLES\r\nTBSCAN VIRUS\r\n"
              "C:\\TBAV\\TBSCAN.EXE = SCAN FILE\r\nYES CHECK FOR VIRUS\r\n");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "TBAV/TBSCAN.EXE", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("skip program-of-the-batch ARJ C:\\TBAV\\TBSCAN.EXE\n"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("\nconverted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.err.find("C:\\TBAV\\TBSCAN.EXE: it is a program the batch runs"))
      << r.err;
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Read("TBAV/TBSCAN.EXE"), scanner);
  EXPECT_EQ(drive.Files(),
            WithDirectories({{"IN/DEMO.ARJ", "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*\r\n"}}));
}

// An ARJ.EXE that is only "MZ" would be run by DOSBox as a .COM and spin
// for ever: the preflight counts it as missing, the batch is not started,
// and nothing is touched.
TEST_F(EndToEndTest, AnExeWithoutALoadableHeaderIsRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  drive.Write("ARC/ARJ.EXE", "MZ");
  drive.Write("IN/DEMO.ZIP", kZip);

  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(20));
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("C:\\ARC\\ARJ.EXE is no program DOS can run (it begins with MZ as an .EXE "
                       "does, but its header is cut short)"))
      << r.err;
  EXPECT_FALSE(fs::exists(drive.Host("RAN.TXT")));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/DEMO.ZIP", kZip}}));
}

// A packer that never ends: --wait ends DOSBox once the batch has made no
// progress for the stall of platform.ini, names the archive it stalled at,
// and exits with 4. The original stays held under its own name, the
// archive after it untouched; the next drop names the held one.
TEST_F(EndToEndTest, ABatchThatMakesNoProgressIsEnded) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"FOREVER=1"}));
  drive.SetStall(5);
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);

  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});

  // Well before the test's own limit ends DOSBox.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(kDosboxLimitSeconds - 20));
  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("held C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\1\\DEMO.ZIP\n"
                                          "untouched C:\\IN\\OTHER.ZIP\n"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.err.find("The batch did not run to its end: it made no progress for 5 seconds at "
                       "C:\\IN\\DEMO.ZIP, whose archiver may hang, and DOSBox was ended"))
      << r.err;
  EXPECT_FALSE(Locked(drive.Host("THEBATCH.BAT")));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/OTHER.ZIP", kZip}, {"VORLANX/1/DEMO.ZIP", kZip}}));

  const ProgramResult again = drive.Drop({"--wait", "IN/OTHER.ZIP"});
  EXPECT_EQ(1, again.status) << again.err;
  EXPECT_NE(std::string::npos, again.err.find("C:\\VORLANX\\1\\DEMO.ZIP")) << again.err;
}

// The folder of the dropped archive cannot be written (here a file system
// mounted read-only, which stops root too): the batch can neither hold the
// original aside nor write the new archive beside it, and leaves it as it
// is. The end says so, naming the folder, not DOSBox or a work folder.
TEST_F(EndToEndTest, AnArchiveInAFolderThatCannotBeWrittenIsNamedAsSuch) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  const std::string in = drive.Host("IN");
  fs::create_directories(in);
  SmallFileSystem mounted(in, "64k");
  if (!mounted.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  drive.Write("IN/DEMO.ZIP", kZip);
  const std::string mount = test::OnPath("mount");
  ASSERT_EQ(0, test::RunProgram({mount, "-o", "remount,ro", in}, "/").status);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\nuntouched C:\\IN\\DEMO.ZIP\n")) << r.out;
  EXPECT_NE(std::string::npos,
            r.err.find("C:\\IN\\DEMO.ZIP was left as it is: its folder C:\\IN cannot be written"))
      << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("DOSBox ended before")) << r.err;
  EXPECT_EQ(kZip, drive.Read("IN/DEMO.ZIP"));
}

}  // namespace
}  // namespace vorlanx
