// Drops through vorlanx-drop whose batch runs in real DOSBox, with fake DOS
// archivers and a fake scanner (tests/data/e2e/fake.asm, built with nasm)
// that record their command lines and end with a chosen exit code. Each
// case has a drive C: of its own; what is checked is where the dropped
// archive ends up, which programs ran, and what vorlanx-drop reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_drive.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// One archive dropped and the batch waited for. A failed extraction, a
// find or a failed creation moves the original aside, and nothing more is
// done for it: the packer runs only on what was extracted cleanly, and the
// original is deleted only once its new archive was made. The end-of-run
// clean-up leaves only the work directories that hold something.
TEST_F(EndToEndTest, WhereTheDroppedArchiveEndsUp) {
  struct Case {
    const char* what;
    int unzip, scan, arj;        // exit codes of PKUNZIP, TBSCAN and ARJ
    bool packed;                 // whether ARJ ran
    std::string stem;            // drops C:\IN\<stem>.ZIP
    std::string lands;           // where it is afterwards; "" when deleted
    Tree before;                 // further files on the drive, kept as they are
    bool makes = true;           // whether ARJ makes the new archive (also when it fails)
    const char* note = nullptr;  // what the end of the run says; nullptr: nothing
  };
  const char* const kErrors = "There are errors: Check your log file";
  const char* const kHeld = "Archives held aside: ";
  const Case cases[] = {
      {"extraction fails", 1, 0, 0, false, "DEMO", "VORLANX/ERROR/DEMO.ZIP", {}, true, kErrors},
      {"every step succeeds", 0, 0, 0, true, "DEMO", "", {}},
      {"the scanner reports a find",
       0,
       4,
       0,
       false,
       "DEMO",
       "VORLANX/VIRUS/DEMO.ZIP",
       {},
       true,
       kErrors},
      {"TBSCAN's exit code 1 is no find", 0, 1, 0, true, "DEMO", "", {}},
      {"creation fails", 0, 0, 1, true, "DEMO", "VORLANX/ERROR/DEMO.ZIP", {}, true, kErrors},
      // A packer that says it succeeded but made nothing: the original is
      // kept, held aside and named, not deleted.
      {"creation claims success and makes nothing",
       0,
       0,
       0,
       true,
       "DEMO",
       "VORLANX/1/DEMO.ZIP",
       {},
       false,
       kHeld},
      {"an earlier failure's archive of the same name",
       1,
       0,
       0,
       false,
       "DEMO",
       "VORLANX/ERROR/DEMO~1.ZIP",
       {{"VORLANX/ERROR/DEMO.ZIP", "earlier"}},
       true,
       kErrors},
      {"a '%' in the name, extraction fails",
       1,
       0,
       0,
       false,
       "100%",
       "VORLANX/ERROR/100%.ZIP",
       {},
       true,
       kErrors},
      {"a '%' in the name, creation fails and makes nothing",
       0,
       0,
       1,
       true,
       "100%",
       "VORLANX/ERROR/100%.ZIP",
       {},
       false,
       kErrors},
      {"a '%' in the name, every step succeeds", 0, 0, 0, true, "100%", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", c.unzip));
    ASSERT_TRUE(drive.Fake("TBSCAN", c.scan));
    // The sixth word of ARJ's tail is C:\IN\<stem>: the new archive.
    std::vector<std::string> packer;
    if (c.makes) packer = {"MAKE=6", "MAKEEXT='.ARJ'"};
    ASSERT_TRUE(drive.Fake("ARJ", c.arj, 0, packer));
    const std::string dropped = "IN/" + c.stem + ".ZIP";
    drive.Write(dropped, kZip);
    for (const auto& [path, bytes] : c.before) drive.Write(path, bytes);

    const ProgramResult r = drive.Drop({"--wait", dropped});

    // The end result names where the original or the new archive is, and
    // only a conversion ends with 0.
    const std::string original = "C:\\IN\\" + c.stem + ".ZIP";
    std::string where = "C:\\" + c.lands;
    std::replace(where.begin(), where.end(), '/', '\\');
    const std::string end =
        c.lands.empty() ? "converted " + original + " -> C:\\IN\\" + c.stem + ".ARJ (not verified)"
        : c.lands.rfind("VORLANX/ERROR/", 0) == 0 ? "moved-to-error " + original + " -> " + where
        : c.lands.rfind("VORLANX/VIRUS/", 0) == 0 ? "moved-to-virus " + original + " -> " + where
                                                  : "held " + original + " -> " + where;
    EXPECT_EQ(c.lands.empty() ? 0 : 3, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\n" + end + "\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("1 of 1 files go into the batch\n")) << r.out;
    Tree after = c.before;
    if (!c.lands.empty()) after[c.lands] = kZip;
    // A new archive goes into ERROR with its original when the creation
    // failed: a partial archive stands neither in the original's place nor
    // in the next drop's way.
    if (c.packed && c.makes) {
      const bool failed = c.lands.rfind("VORLANX/ERROR/", 0) == 0;
      after[(failed ? "VORLANX/ERROR/" : "IN/") + c.stem + ".ARJ"] =
          "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + c.stem + " *.*\r\n";
    }
    after["IN/"] = "";
    EXPECT_EQ(drive.Files(), WithDirectories(after));
    // A failed extraction ends the archive's lines before the scan.
    std::vector<std::string> ran = CommandsFor(c.stem);
    if (!c.packed) ran.pop_back();
    if (c.unzip != 0) ran.pop_back();
    EXPECT_EQ(drive.Ran(), ran);
    for (const char* note : {kErrors, kHeld}) {
      EXPECT_EQ(c.note == note, r.err.find(note) != std::string::npos) << note << ": " << r.err;
    }
  }
}

// With NO DELETE FILES the original stays in place: a new archive beside
// it is a conversion; a failed extraction still moves it into ERROR.
TEST_F(EndToEndTest, EndResultWithOriginalsKept) {
  for (const int unzip : {0, 1}) {
    SCOPED_TRACE(unzip);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", unzip));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nNO DELETE FILES\r\n");
    drive.Write("IN/DEMO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(unzip == 0 ? 0 : 3, r.status) << r.err;
    const std::string end =
        unzip == 0 ? "converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)\n"
                   : "moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP\n";
    EXPECT_NE(std::string::npos, r.out.find(end)) << r.out;
  }
}

// DOSBox does not run the batch to its end: it cannot be started, ends at
// once, or cannot open its video driver. Every archive is left untouched,
// the end result says so, and the exit status is 4.
TEST_F(EndToEndTest, BatchThatDoesNotRunToItsEndExitsWithFour) {
  struct Case {
    const char* what;
    std::string runner;  // script text for the runner; "" for one that is not there
    const char* why;     // part of the message
  };
  const Case cases[] = {
      {"DOSBox cannot be found", "", "DOSBox could not be started"},
      {"DOSBox ends at once with an error", "#!/bin/sh\nexit 1\n",
       "DOSBox ended with exit status 1"},
      {"DOSBox without a video driver",
       "#!/bin/sh\nSDL_VIDEODRIVER=nosuchdriver exec \"" + dosbox_ + "\" \"$@\"\n",
       "DOSBox ended before the batch had reached every archive, or the batch could not make an "
       "archive's work folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(ConvertingFakes(drive));
    drive.Write("IN/DEMO.ZIP", kZip);
    const std::string runner = drive.Beside("host/runner");
    if (!c.runner.empty()) {
      drive.Write("../host/runner", c.runner);
      fs::permissions(runner, fs::perms::owner_all);
    }
    drive.SetRunner(runner);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(4, r.status) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("\nuntouched C:\\IN\\DEMO.ZIP\n"
                         "0 converted, 0 moved to ERROR, 0 moved to VIRUS, 0 held, 1 untouched\n"))
        << r.out;
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("Batch not finished: The batch did not run to its end: ") +
                         c.why + "; 1 of 1 archives are untouched."))
        << r.err;
    EXPECT_FALSE(fs::exists(drive.Host("RAN.TXT")));
    EXPECT_EQ(drive.Files(), WithDirectories({{"IN/DEMO.ZIP", kZip}}));
  }
}

// Something other than the batch removes the dropped archive while DOSBox
// runs (here the stand-in for DOSBox itself): the end result says it is
// gone, which is no routine move aside, and the exit status is 4.
TEST_F(EndToEndTest, ArchiveGoneExitsWithFour) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("IN/DEMO.ZIP", kZip);
  const std::string runner = drive.Beside("host/runner");
  drive.Write("../host/runner", "#!/bin/sh\nrm \"" + drive.Host("IN/DEMO.ZIP") + "\"\n");
  fs::permissions(runner, fs::perms::owner_all);
  drive.SetRunner(runner);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\ngone C:\\IN\\DEMO.ZIP\n")) << r.out;
  EXPECT_NE(std::string::npos, r.err.find("Archives gone: 1 of 1 archives")) << r.err;
}

// DOSBox is killed while --wait waits, during the first archive's packer:
// the end result names the held original and the archive never reached,
// and the exit status is 4.
TEST_F(EndToEndTest, KilledBatchEndsHeldAndUntouched) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(SlowPackerFakes(drive));
  std::thread killer([&] {
    if (WaitFor([&] { return drive.Seen().size() == 3; }, seconds(30))) drive.KillDosbox();
  });

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});
  killer.join();

  EXPECT_EQ(4, r.status) << r.err;
  EXPECT_NE(std::string::npos,
            r.out.find("2 of 2 files go into the batch\n"
                       "held C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\1\\DEMO.ZIP\n"
                       "untouched C:\\IN\\OTHER.ZIP\n"
                       "0 converted, 0 moved to ERROR, 0 moved to VIRUS, 1 held, 1 untouched\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.err.find("DOSBox was stopped before the batch had ended"))
      << r.err;
  EXPECT_EQ(kZip, drive.Read("VORLANX/1/DEMO.ZIP"));
}

// On a terminal, --wait shows one line, written over in place, with the
// archive the batch is at and the time so far; elsewhere it shows none.
TEST_F(EndToEndTest, ProgressOnlyOnATerminal) {
  const std::string script = test::OnPath("script");
  if (script.empty()) GTEST_SKIP() << "script (util-linux) is not installed";
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive, kSlowTicks));
  drive.Write("IN/ONE.ZIP", kZip);
  drive.Write("IN/TWO.ZIP", kZip);

  // script gives the program a terminal; its standard output goes to a
  // file, so that what script records is standard error.
  const ProgramResult r =
      drive.RunInDrive({script, "-qec",
                        "'" VORLANX_BUILD_DIR
                        "/vorlanx-drop' --wait IN/ONE.ZIP IN/TWO.ZIP > OUT.TXT; echo status $?",
                        "/dev/null"});

  EXPECT_NE(std::string::npos, r.out.find("status 0")) << r.out;
  for (const std::string line :
       {"\rarchive 1 of 2 C:\\IN\\ONE.ZIP  ", "\rarchive 2 of 2 C:\\IN\\TWO.ZIP  "}) {
    // The line, then the time so far as minutes:seconds.
    const std::size_t at = r.out.find(line);
    ASSERT_NE(std::string::npos, at) << line << " in " << r.out;
    const std::string elapsed = r.out.substr(at + line.size(), 4);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(elapsed[0])) && elapsed[1] == ':')
        << elapsed;
  }
  EXPECT_NE(std::string::npos, drive.Read("OUT.TXT").find("\n2 converted, "))
      << drive.Read("OUT.TXT");

  fs::remove(drive.Host("IN/ONE.ARJ"));
  fs::remove(drive.Host("IN/TWO.ARJ"));
  drive.Write("IN/ONE.ZIP", kZip);
  drive.Write("IN/TWO.ZIP", kZip);
  const ProgramResult plain = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.ZIP"});
  EXPECT_EQ(0, plain.status) << plain.err;
  EXPECT_EQ("Configuration: " + drive.Host("VORLANX.CFG") + "\n", plain.err);  // no progress line
}

// The packer takes the extracted files, exits with 0 and makes no archive:
// the original, now its only copy, is not deleted but held in \VORLANX\1
// byte for byte. The end of the run names it, and the next drop is refused
// and names it, running nothing and leaving both archives as they are.
TEST_F(EndToEndTest, PackerThatMakesNothingLeavesTheOriginalHeld) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1"}));
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);
  const std::string held = "C:\\VORLANX\\1\\DEMO.ZIP";
  const Tree kept = WithDirectories({{"IN/OTHER.ZIP", kZip}, {"VORLANX/1/DEMO.ZIP", kZip}});

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Seen(), (std::vector<std::string>{"PACK ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                                                    "SEEN A.TXT", "SEEN B.TXT"}));
  EXPECT_EQ(drive.Files(), kept);
  const std::size_t note = r.err.find("Archives held aside: ");
  ASSERT_NE(std::string::npos, note) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(held, note)) << r.err;

  const ProgramResult refused = drive.Drop({"--wait", "IN/OTHER.ZIP"});

  EXPECT_EQ(1, refused.status) << refused.err;
  EXPECT_NE(std::string::npos, refused.err.find("the only copy of its original: " + held))
      << refused.err;
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Files(), kept);
}

// --- Fakes that really extract and pack ---------------------------------------

// The two archives of a drop: C:\IN\ONE.ZIP, whose extractor (PKUNZIP)
// makes Z1.TXT and Z2.TXT, and C:\IN\TWO.LZH, whose extractor (LHA) makes
// L1.TXT. The packer (ARJ) lists what it finds in its folder, leaves it
// there (as a packer that stops half-way does), makes the new archive from
// its sixth word (C:\IN\<stem>) and fails when its folder holds `fails_on`
// (empty: never). The scanner reports a find when its folder holds
// `find_on` (empty: never).
const std::string kOne = test::Zip2();
const std::string kTwo = "xx-lh5-" + std::string(30, '\0');

testing::AssertionResult TwoArchiveFakes(const DosDrive& drive, const std::string& fails_on,
                                         const std::string& find_on) {
  std::vector<std::string> packer = {"EXTRACT=0", "PACK=1", "KEEP=1", "MAKE=6", "MAKEEXT='.ARJ'"};
  if (!fails_on.empty()) packer.push_back("FAILIF='" + fails_on + "'");
  std::vector<std::string> scanner;
  if (!find_on.empty()) scanner = {"FAILIF='" + find_on + "'", "FAILCODE=4"};
  for (testing::AssertionResult r : {
           drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1", "EXTRACTED='Z1.TXT',0,'Z2.TXT',0"}),
           drive.Fake("LHA", 0, 0, {"EXTRACT=1", "EXTRACTED='L1.TXT',0"}),
           drive.Fake("ARJ", 0, 0, packer),
           drive.Fake("TBSCAN", 0, 0, scanner),
       }) {
    if (!r) return r;
  }
  drive.Write("IN/ONE.ZIP", kOne);
  drive.Write("IN/TWO.LZH", kTwo);
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
  return testing::AssertionSuccess();
}

// What the packer of C:\IN\<stem> records, with the files it found.
std::vector<std::string> Packed(const std::string& stem, const std::vector<std::string>& files) {
  std::vector<std::string> lines = {"PACK ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*"};
  for (const std::string& f : files) lines.push_back("SEEN " + f);
  return lines;
}

// The new archive the packer fake made for C:\IN\<stem>.
std::string NewArj(const std::string& stem) {
  return "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*\r\n";
}

// The first archive's creation fails and leaves its files behind: its
// original is in ERROR, byte for byte, with what its packer made, and the
// second archive's packer finds exactly the second archive's files, which
// it converts.
TEST_F(EndToEndTest, FailedCreationKeepsItsOriginalAndMixesNothing) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(TwoArchiveFakes(drive, "Z1.TXT", ""));

  const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.LZH"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(drive.Seen(),
            test::Concat(Packed("ONE", {"Z1.TXT", "Z2.TXT"}), Packed("TWO", {"L1.TXT"})));
  EXPECT_EQ(drive.Files(), WithDirectories({
                               {"IN/TWO.ARJ", NewArj("TWO")},
                               {"VORLANX/ERROR/ONE.ARJ", NewArj("ONE")},  // the failed packer's
                               {"VORLANX/ERROR/ONE.ZIP", kOne},
                           }));
  EXPECT_NE(std::string::npos, r.err.find("There are errors")) << r.err;
}

// The scanner finds something in the first archive: its original goes to
// VIRUS and it is not packed; the second archive's packer finds only the
// second archive's files; the infected files are gone after the clean-up.
TEST_F(EndToEndTest, FindKeepsTheArchiveFromThePacker) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(TwoArchiveFakes(drive, "", "Z1.TXT"));

  const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.LZH"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(drive.Seen(), Packed("TWO", {"L1.TXT"}));
  EXPECT_EQ(drive.Files(), WithDirectories({
                               {"IN/TWO.ARJ", NewArj("TWO")},
                               {"VORLANX/VIRUS/ONE.ZIP", kOne},
                           }));
}

// The first archive's extractor follows a member path out of its folder
// ("..\2", where the second archive's folder \QUIBTMP\2 would be) and
// writes a file named 2, or a folder 2 with a file in it. It runs on a
// drive whose root is its own folder: what it wrote stays there, the
// second archive's folder is free, and each archive is packed from its
// own files only.
TEST_F(EndToEndTest, ClimbOutOfTheFolderStaysInIt) {
  struct Case {
    const char* what;
    std::vector<std::string> extractor;  // the fake extractor's defines
    std::vector<std::string> packed;     // what each packer finds (no folders)
  };
  const Case cases[] = {
      {"a file in the folder's place",
       {"EXTRACT=1", "EXTRACTED='A.TXT',0,'..\\2',0"},
       {"2", "A.TXT"}},
      {"a folder with a file in it",
       {"MAKEDIR='..\\2'", "EXTRACT=1", "EXTRACTED='A.TXT',0,'..\\2\\X.TXT',0"},
       {"A.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, c.extractor));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("IN/ONE.ZIP", kZip);
    drive.Write("IN/TWO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.ZIP"});

    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(drive.Ran(), test::Concat(CommandsFor("ONE"), CommandsFor("TWO")));
    EXPECT_EQ(drive.Seen(), test::Concat(Packed("ONE", c.packed), Packed("TWO", c.packed)));
    // A folder left in an archive's folder goes with the end's tidy-up.
    EXPECT_EQ(drive.Files(),
              WithDirectories({{"IN/ONE.ARJ", NewArj("ONE")}, {"IN/TWO.ARJ", NewArj("TWO")}}));
  }
}

// The extraction fails, or the scanner reports a find, and the move of the
// original into (its group of) \VORLANX\ERROR or into \VORLANX\VIRUS fails
// too (the folder went away while the program ran): the archive's lines end there, and the
// original stays where it was, instead of being held, packed from a failed
// extraction or an infected one, and deleted.
TEST_F(EndToEndTest, FailedMoveAsideEndsTheArchivesLines) {
  struct Case {
    const char* what;
    int unzip, scan;     // exit codes of PKUNZIP and TBSCAN; the one that fails waits
    const char* folder;  // removed while it waits
    std::size_t ran;     // programs run
  };
  const Case cases[] = {
      {"extraction fails", 1, 0, "VORLANX/ERROR/0", 1},  // the archive's group of ERROR
      {"the scanner reports a find", 0, 4, "VORLANX/VIRUS", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", c.unzip, c.unzip ? kSlowTicks : 0, {"EXTRACT=1"}));
    ASSERT_TRUE(drive.Fake("TBSCAN", c.scan, c.scan ? kSlowTicks : 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("IN/DEMO.ZIP", kZip);

    const ProgramResult started = drive.Drop({"IN/DEMO.ZIP"});
    ASSERT_EQ(0, started.status) << started.err;
    BatchEndWait end{drive.Host("THEBATCH.BAT")};
    ASSERT_TRUE(WaitFor([&] { return drive.Ran().size() == c.ran; }, seconds(30)));
    fs::remove(drive.Host(c.folder));
    ASSERT_TRUE(WaitFor([&] { return !Locked(drive.Host("THEBATCH.BAT")); }, seconds(60)));

    std::vector<std::string> ran = CommandsFor("DEMO");
    ran.resize(c.ran);
    EXPECT_EQ(drive.Ran(), ran);
    EXPECT_EQ(kZip, drive.Read("IN/DEMO.ZIP"));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ARJ")));
    EXPECT_FALSE(fs::exists(drive.Host("VORLANX/1")));
  }
}

// PKZIP1 to PKZIP2: the new archive takes the original's name while the
// original is held aside. A success leaves the new archive alone; a
// failure puts the original into ERROR and the batch does not delete it.
TEST_F(EndToEndTest, SameExtensionConversion) {
  const std::string pkzip1 = std::string("PK\x03\x04\x0A\x00", 6) + std::string(30, '\0');
  const std::string made = "PKZIP -mexrp -wHS C:\\IN\\OLD *.*\r\n";
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
    // A failing packer makes nothing here.
    std::vector<std::string> packer = {"PACK=1"};
    if (code == 0) packer = {"PACK=1", "MAKE=3", "MAKEEXT='.ZIP'"};
    ASSERT_TRUE(drive.Fake("PKZIP", code, 0, packer));
    drive.Write("VORLANX.CFG", "PKZIP2 ARCHIVE\r\nCONVERT PKZIP1\r\n");
    drive.Write("IN/OLD.ZIP", pkzip1);

    const ProgramResult r = drive.Drop({"--wait", "IN/OLD.ZIP"});

    EXPECT_EQ(code == 0 ? 0 : 3, r.status) << r.err;
    EXPECT_EQ(drive.Seen(), (std::vector<std::string>{"PACK PKZIP -mexrp -wHS C:\\IN\\OLD *.*",
                                                      "SEEN A.TXT", "SEEN B.TXT"}));
    if (code == 0) {
      EXPECT_EQ(drive.Files(), WithDirectories({{"IN/OLD.ZIP", made}}));
    } else {
      EXPECT_EQ(drive.Files(), WithDirectories({{"IN/", ""}, {"VORLANX/ERROR/OLD.ZIP", pkzip1}}));
    }
  }
}

// The self-extracting LHA target: the LHA archive is made, turning it into
// a self-extractor fails. The original goes to ERROR and the intermediate
// .LZH, the one archive that was made, goes there with it, not deleted.
TEST_F(EndToEndTest, SelfExtractorThatFailsKeepsTheLhaArchive) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  // "LHA m" finds the extracted A.TXT and succeeds; "LHA s", after it,
  // finds none and fails.
  ASSERT_TRUE(drive.Fake("LHA", 0, 0,
                         {"PACK=1", "MAKE=6", "MAKEEXT='.LZH'", "FAILIF='A.TXT'", "FAILUNLESS=1"}));
  drive.Write("VORLANX.CFG", "LHASFX ARCHIVE\r\nCONVERT PKZIP2\r\n");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"PKUNZIP -d -o C:\\IN\\DEMO.ZIP",
                                                   "LHA m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*",
                                                   "LHA s /a+ /m C:\\IN\\DEMO"}));
  EXPECT_EQ(drive.Files(),
            WithDirectories({
                {"IN/", ""},
                {"VORLANX/ERROR/DEMO.LZH", "LHA m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*\r\n"},
                {"VORLANX/ERROR/DEMO.ZIP", kZip},
            }));
}

// A failed creation ends the archive's lines before its comment lines.
TEST_F(EndToEndTest, FailedCreationRunsNoCommentLine) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 1));
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nC:\\COMMENT COMMENT FILE\r\nYES STRIP "
              "COMMENT\r\nYES ADD COMMENT\r\n");
  drive.Write("COMMENT", "a comment\r\n");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(3, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"PKUNZIP -d -o C:\\IN\\DEMO.ZIP",
                                                   "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"}));
  EXPECT_EQ(kZip, drive.Read("VORLANX/ERROR/DEMO.ZIP"));
}

// DOSBox is killed while the first archive's packer runs: its original is
// held in \VORLANX\1, intact, and nothing is lost. The next drop is refused
// and names it; once it is moved back, the drop goes through.
TEST_F(EndToEndTest, StoppedBatchHoldsTheOriginalUntilItIsMovedBack) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(SlowPackerFakes(drive));

  const ProgramResult first = drive.Drop({"IN/DEMO.ZIP", "IN/OTHER.ZIP"});
  ASSERT_EQ(0, first.status) << first.err;
  ASSERT_TRUE(WaitFor([&] { return drive.Seen().size() == 3; }, seconds(30)));
  drive.KillDosbox();
  ASSERT_TRUE(WaitFor([&] { return !Locked(drive.Host("THEBATCH.BAT")); }, seconds(30)));

  EXPECT_EQ(kZip, drive.Read("VORLANX/1/DEMO.ZIP"));
  EXPECT_EQ(kZip, drive.Read("IN/OTHER.ZIP"));
  EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));

  const ProgramResult refused = drive.Drop({"--no-run", "IN/OTHER.ZIP"});
  EXPECT_EQ(1, refused.status);
  EXPECT_NE(std::string::npos,
            refused.err.find("the only copy of its original: C:\\VORLANX\\1\\DEMO.ZIP"))
      << refused.err;
  EXPECT_EQ(kZip, drive.Read("VORLANX/1/DEMO.ZIP"));
  // The end of that run removes nothing of it, and does not say it twice.
  EXPECT_EQ(std::string::npos, refused.err.find("Archives held aside: ")) << refused.err;
  EXPECT_FALSE(fs::exists(drive.Host("QUIBTMP/1"))) << "the stopped batch's extraction";

  fs::rename(drive.Host("VORLANX/1/DEMO.ZIP"), drive.Host("IN/DEMO.ZIP"));
  const ProgramResult again = drive.Drop({"--no-run", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});
  EXPECT_EQ(0, again.status) << again.err;
  EXPECT_EQ("Configuration: " + drive.Host("VORLANX.CFG") + "\n", again.err);
  EXPECT_EQ(kZip, drive.Read("IN/DEMO.ZIP"));
}

// A program the batch names is missing: DOSBox is not started at all, so
// the delete line cannot destroy an archive that nothing extracted. One
// box names every missing program and only those.
TEST_F(EndToEndTest, MissingProgramStartsNothing) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/TWO.LZH", "lzh");

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/TWO.LZH"});

  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, drive.Read("THEBATCH.BAT").find("\r\nARJ.EXE m "));
  EXPECT_EQ(drive.Files(), (Tree{{"IN/", ""}, {"IN/DEMO.ZIP", kZip}, {"IN/TWO.LZH", "lzh"}}));
  EXPECT_FALSE(fs::exists(drive.Host("RAN.TXT")));
  const std::size_t box = r.err.find("ERROR: ");
  ASSERT_NE(std::string::npos, box) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("ERROR: ", box + 1)) << r.err;
  const std::string text = r.err.substr(box, r.err.find('\n', box) - box);
  EXPECT_NE(std::string::npos, text.find("ARJ.EXE, LHA.EXE")) << text;
  EXPECT_EQ(std::string::npos, text.find("PKUNZIP")) << text;
  EXPECT_EQ(std::string::npos, text.find("TBSCAN")) << text;
}

// Fakes whose extraction of C:\IN\DEMO.ZIP fails, and the archive.
bool FailingExtraction(const DosDrive& drive) {
  drive.Write("IN/DEMO.ZIP", kZip);
  return drive.Fake("PKUNZIP", 1) && drive.Fake("TBSCAN", 0) && drive.Fake("ARJ", 0);
}

// A batch that nobody follows leaves a failed original in its group of
// ERROR; the next run of the program moves it up into ERROR, beside an
// earlier original of its name.
TEST_F(EndToEndTest, TheNextRunGathersWhatABatchLeftInTheGroupsOfError) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(FailingExtraction(drive));
  drive.Write("VORLANX/ERROR/DEMO.ZIP", "earlier");

  const ProgramResult first = drive.Drop({"IN/DEMO.ZIP"});
  ASSERT_EQ(0, first.status) << first.err;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(drive.Host("VORLANX/ERROR/0/DEMO.ZIP")); },
                      seconds(kDosboxLimitSeconds)));
  ASSERT_TRUE(
      WaitFor([&] { return !Locked(drive.Host("THEBATCH.BAT")); }, seconds(kDosboxLimitSeconds)));

  // A drop of nothing to convert (exit status 5) is a run all the same.
  const ProgramResult next = drive.Drop({"--no-run", "VORLANX.CFG"});

  EXPECT_EQ(5, next.status) << next.err;
  EXPECT_EQ("earlier", drive.Read("VORLANX/ERROR/DEMO.ZIP"));
  EXPECT_EQ(kZip, drive.Read("VORLANX/ERROR/DEMO~1.ZIP"));
  EXPECT_FALSE(fs::exists(drive.Host("VORLANX/ERROR/0")));
}

// The batch makes its group of ERROR itself: a batch that runs after its
// group was removed (written with --no-run and run later, after a tidy-up)
// still moves a failure into it, and nothing stays held or in place.
TEST_F(EndToEndTest, TheBatchMakesItsGroupOfErrorItself) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(FailingExtraction(drive));
  // DOSBox, started after the group has been removed.
  drive.Write("../host/runner", "#!/bin/sh\nrmdir \"" + drive.Host("VORLANX/ERROR/0") +
                                    "\" || exit 9\nexec \"" + dosbox_ + "\" \"$@\"\n");
  fs::permissions(drive.Beside("host/runner"), fs::perms::owner_all);
  drive.SetRunner(drive.Beside("host/runner"));

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(3, r.status) << r.out << r.err;
  EXPECT_EQ(kZip, drive.Read("VORLANX/ERROR/DEMO.ZIP"));
  EXPECT_NE(std::string::npos,
            r.out.find("moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP\n"))
      << r.out;
}

// A drop while a batch runs is refused: the running batch file stays as it
// is, the second archive is left alone, and the running batch's work
// directories are not removed under it. The first batch then finishes its
// work undisturbed.
TEST_F(EndToEndTest, SecondDropWhileABatchRunsIsRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive, kSlowTicks));
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);
  const BatchEndWait first_batch_end{drive.Host("THEBATCH.BAT")};

  // Started, not waited for; the batch is inside the slow extraction once
  // PKUNZIP has recorded itself.
  const ProgramResult first = drive.Drop({"IN/DEMO.ZIP"});
  ASSERT_EQ(0, first.status) << first.err;
  ASSERT_TRUE(WaitFor([&] { return !drive.Ran().empty(); }, seconds(30)));
  const std::string batch = drive.Read("THEBATCH.BAT");
  const std::string log = drive.Read("VORLANX.LOG");
  ASSERT_NE(std::string::npos, log.find("Uncompressing C:\\IN\\DEMO")) << log;
  ASSERT_TRUE(Locked(drive.Host("THEBATCH.BAT")));

  const ProgramResult second = drive.Drop({"--wait", "IN/OTHER.ZIP"});

  EXPECT_EQ(1, second.status);
  EXPECT_NE(std::string::npos, second.err.find("A conversion batch is still running"))
      << second.err;
  EXPECT_EQ(batch, drive.Read("THEBATCH.BAT"));
  EXPECT_EQ(log, drive.Read("VORLANX.LOG")) << "the running batch's log was written over";
  EXPECT_TRUE(Locked(drive.Host("THEBATCH.BAT"))) << "the slow extraction ended too early";
  EXPECT_TRUE(fs::is_directory(drive.Host("QUIBTMP")));
  EXPECT_TRUE(fs::is_directory(drive.Host("VORLANX/ERROR")));

  // Without --wait nobody cleans up: the empty work directories stay.
  ASSERT_TRUE(WaitFor([&] { return !Locked(drive.Host("THEBATCH.BAT")); },
                      seconds(kDosboxLimitSeconds + 10)));
  EXPECT_EQ(drive.Files(), (Tree{{"IN/", ""},
                                 {"IN/DEMO.ARJ", "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*\r\n"},
                                 {"IN/OTHER.ZIP", kZip},
                                 {"QUIBTMP/", ""},
                                 {"VORLANX/", ""},
                                 {"VORLANX/ERROR/", ""},
                                 {"VORLANX/ERROR/0/", ""},  // the group of archive 1's failures
                                 {"VORLANX/VIRUS/", ""}}));
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
}

// --- What the batch runs, and what it is never started with ---------------------

// Checks that a drop ran no program and left drive C: as `before`.
void ExpectNothingRan(const DosDrive& drive, const Tree& before) {
  EXPECT_FALSE(fs::exists(drive.Host("RAN.TXT"))) << drive.Read("RAN.TXT");
  EXPECT_EQ(drive.Files(), before);
}

// Run as a .COM, these bytes end the program at once with exit code 0
// (mov ax,4C00h / int 21h). An extractor fake that records them first
// leaves files that DOS would run as programs that succeed and do nothing.
const std::string kExitAtOnce("\xB8\x00\x4C\xCD\x21", 5);
constexpr char kExitAtOnceBytes[] = "0B8h,0,4Ch,0CDh,21h";

// An archive may bring along programs named as the batch's own: the
// batch names every program by where it was found, so those in the work
// folder never run in place of the user's scanner, packer or MOVE (one
// that did would pass the files unscanned, pack nothing, or leave the
// original unheld).
TEST_F(EndToEndTest, ProgramsTheArchiveBringsAlongNeverRun) {
  for (const std::string impostor : {"TBSCAN.EXE", "ARJ.EXE", "MOVE.COM"}) {
    SCOPED_TRACE(impostor);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0,
                           {"EXTRACT=1", "EXTRACTED='" + impostor + "',0,'A.TXT',0",
                            std::string("NAME=") + kExitAtOnceBytes + ",'PKUNZIP'"}));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("IN/DEMO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(0, r.status) << r.err;
    std::vector<std::string> ran = CommandsFor("DEMO");
    ran[0] = kExitAtOnce + ran[0];
    EXPECT_EQ(drive.Ran(), ran);
    // The user's packer packed what the archive held, the impostor too.
    EXPECT_EQ(drive.Seen(), (std::vector<std::string>{
                                "PACK ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                                "SEEN A.TXT",
                                "SEEN " + impostor,
                            }));
    // The original was held by the real MOVE and deleted once it was packed.
    EXPECT_EQ(drive.Files(), WithDirectories({{"IN/DEMO.ARJ", NewArj("DEMO")}}));
  }
}

// A blank after a ';' of the DOS path ("C:\TBAV; C:\ARC"): DOSBox gets the
// same directories as the preflight and the batch's program paths, and
// finds every program.
TEST_F(EndToEndTest, BlankAfterASemicolonOfTheDosPath) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  drive.SetDosPath("C:\\TBAV; C:\\ARC ;");
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0, 0, {}, "TBAV"));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/DEMO.ARJ", NewArj("DEMO")}}));
  const std::string batch = drive.Read("THEBATCH.BAT");
  EXPECT_NE(std::string::npos, batch.find("\r\nC:\\TBAV\\TBSCAN.EXE ")) << batch;
  EXPECT_NE(std::string::npos, batch.find("\r\nC:\\ARC\\ARJ.EXE m ")) << batch;
}

// A program file DOS cannot run (an empty one, or an archive under the
// program's name) sets no exit code: the batch is not started, and the
// error says which file and why.
TEST_F(EndToEndTest, ProgramThatCannotRunStartsNothing) {
  for (const std::string& bytes : {std::string(), kZip}) {
    SCOPED_TRACE(bytes.size());
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0));
    drive.Write("ARC/PKUNZIP.EXE", bytes);
    drive.Write("IN/DEMO.ZIP", kZip);
    const Tree before = drive.Files();

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find("ERROR: The batch was not started: C:\\ARC\\PKUNZIP.EXE is no program DOS "
                         "can run (an .EXE file must begin with MZ or ZM).\n"))
        << r.err;
    ExpectNothingRan(drive, before);
  }
}

// Drive C: fills up while the batch is written: a batch cut off anywhere
// could delete an original before its new archive is made, so it is
// emptied and not started, and vorlanx-drop fails.
TEST_F(EndToEndTest, BatchThatCannotBeWrittenWholeIsNotStarted) {
  DosDrive drive(dosbox_, nasm_, timeout_, {.limit_seconds = kDosboxLimitSeconds, .small = "64k"});
  if (!drive.Ready()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0));
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\nNO CREATE "
              "LOG\r\n");
  // Eight archives in a deep folder make a batch longer than one page of
  // 4 KB; one page is left free.
  std::vector<std::string> drop = {"--wait"};
  for (int n = 1; n <= 8; ++n) {
    const std::string archive =
        "IN/LONGNAME/LONGNAME/LONGNAME/ARCHIVE" + std::to_string(n) + ".ZIP";
    drive.Write(archive, kZip);
    drop.push_back(archive);
  }
  ASSERT_TRUE(LeaveFreePages(drive.DriveDir(), "FILLER", 1));
  const Tree before = drive.Files();

  const ProgramResult r = drive.Drop(drop);

  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("Error: The batch file C:\\THEBATCH.BAT could not be written whole (is "
                       "drive C: full?): it was emptied and not started\n"))
      << r.err;
  EXPECT_TRUE(fs::exists(drive.Host("THEBATCH.BAT")));
  EXPECT_EQ("", drive.Read("THEBATCH.BAT"));
  ExpectNothingRan(drive, before);
}

// A file where a work folder belongs: MD and CD would fail in DOS and the
// batch would extract and pack in the root of drive C:. Nothing is
// written and nothing runs.
TEST_F(EndToEndTest, FileWhereAWorkFolderBelongs) {
  for (const std::string folder : {"QUIBTMP", "VORLANX"}) {
    SCOPED_TRACE(folder);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1"}));
    drive.Write("IN/DEMO.ZIP", kZip);
    drive.Write(folder, "a file");
    const Tree before = drive.Files();

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find("Error: The work folder C:\\" + folder +
                         " cannot be used: a file of that name is in the way. Remove or rename "
                         "what is in the way, then drop the files again.\n"))
        << r.err;
    EXPECT_EQ("", drive.Read("THEBATCH.BAT"));
    ExpectNothingRan(drive, before);
  }
}

// A ZIP archive under another extension: the extractor is handed the
// dropped file by its full name, not a name it would complete with .ZIP
// and so open another archive.
TEST_F(EndToEndTest, ExtractorIsHandedTheDroppedFile) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("IN/DEMO.DAT", kZip);
  drive.Write("IN/DEMO.ZIP", "another archive");

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.DAT"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"PKUNZIP -d -o C:\\IN\\DEMO.DAT", "TBSCAN ad",
                                                   "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"}));
  EXPECT_EQ(drive.Files(),
            WithDirectories({{"IN/DEMO.ARJ", NewArj("DEMO")}, {"IN/DEMO.ZIP", "another archive"}}));
}

// The packer adds to an archive it finds: a file whose new archive would
// be another file's of the same drop, or one already there, is skipped
// with its reason and left as it is, and the archive there is not added
// to.
TEST_F(EndToEndTest, NewArchiveThatWouldLandOnAnother) {
  const std::string lzh = "xx-lh5-" + std::string(30, '\0');
  struct Case {
    const char* what;
    Tree before;                    // the drive's IN folder
    std::vector<std::string> drop;  // the files dropped
    std::string message;
    std::vector<std::string> ran;
    Tree after;
  };
  const Case cases[] = {
      {"two files of one drop",
       {{"IN/DEMO.ZIP", kZip}, {"IN/DEMO.LZH", lzh}},
       {"IN/DEMO.ZIP", "IN/DEMO.LZH"},
       "ERROR: Could not convert C:\\IN\\DEMO.LZH: its new archive C:\\IN\\DEMO.ARJ is also made "
       "for another file of this drop\n",
       CommandsFor("DEMO"),
       {{"IN/DEMO.ARJ", NewArj("DEMO")}, {"IN/DEMO.LZH", lzh}}},
      {"an archive already there",
       {{"IN/DEMO.ZIP", kZip}, {"IN/DEMO.ARJ", "earlier"}},
       {"IN/DEMO.ZIP"},
       "ERROR: Could not convert C:\\IN\\DEMO.ZIP: its new archive C:\\IN\\DEMO.ARJ exists "
       "already: the archiver would add to it. Move it away first\n",
       {},
       {{"IN/DEMO.ZIP", kZip}, {"IN/DEMO.ARJ", "earlier"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    ASSERT_TRUE(drive.Fake("LHA", 0));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("VORLANX.CFG",
                "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
    for (const auto& [path, bytes] : c.before) drive.Write(path, bytes);
    std::vector<std::string> args = {"--wait"};
    args.insert(args.end(), c.drop.begin(), c.drop.end());

    const ProgramResult r = drive.Drop(args);

    // No file of the drop in the batch: nothing is started.
    EXPECT_EQ(c.ran.empty() ? 5 : 0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ(drive.Ran(), c.ran);
    EXPECT_EQ(drive.Files(), WithDirectories(c.after));
  }
}

// A dropped file whose name DOS takes for a device (NUL.ZIP, PRN) would
// have the archivers read and write the device: it is refused and left
// alone; the other files of the drop are converted.
TEST_F(EndToEndTest, DeviceNamesAreRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("IN/NUL.ZIP", kZip);
  drive.Write("IN/PRN", kZip);
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/NUL.ZIP", "IN/PRN", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  for (const std::string name : {"NUL.ZIP", "PRN"}) {
    EXPECT_NE(std::string::npos,
              r.err.find("ERROR: Could not use IN/" + name + ": \"" + name +
                         "\" names a DOS device, which DOS would open instead of the file\n"))
        << r.err;
  }
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(
      drive.Files(),
      WithDirectories({{"IN/NUL.ZIP", kZip}, {"IN/PRN", kZip}, {"IN/DEMO.ARJ", NewArj("DEMO")}}));
}

// With the scan on, a scanner line that names no program DOS can run
// would let every archive pass unscanned: the drop is refused before a
// line is written.
TEST_F(EndToEndTest, ScanWithoutAScannerIsRefused) {
  struct Case {
    const char* what;
    const char* lines;    // after the scan is turned on
    const char* scanner;  // as the message names it
  };
  const Case cases[] = {
      {"no scanner line", "", ""},
      {"the scanner line the wrong way round",
       "TBSCAN VIRUS\r\nSCAN FILE = C:\\ARC\\TBSCAN.EXE\r\n", "SCAN FILE"},
      {"a scanner that is not there", "TBSCAN VIRUS\r\nC:\\TBAV\\TBSCAN.EXE = SCAN FILE\r\n",
       "C:\\TBAV\\TBSCAN.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0));
    drive.Write("VORLANX.CFG",
                std::string("ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nYES CHECK FOR VIRUS\r\n") + c.lines);
    drive.Write("IN/DEMO.ZIP", kZip);
    const Tree before = drive.Files();

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("Error: The virus scan is on, but its scanner \"") +
                         c.scanner + "\" cannot be found or run."))
        << r.err;
    EXPECT_EQ("", drive.Read("THEBATCH.BAT"));
    ExpectNothingRan(drive, before);
  }
}

// Copies its standard input, to its end or up to 1024 bytes, to the end
// of C:\READ.TXT: the comment an archiver was given to read. Read from
// the keyboard (a "<" from a file DOSBox cannot open), it waits for ever.
constexpr char kCommentReader[] = R"(cpu 8086
org 100h
  mov dx, out_name
  mov ax, 3D01h         ; open for writing
  int 21h
  jnc opened
  mov ah, 3Ch           ; create
  xor cx, cx
  int 21h
  jc quit
opened:
  mov [handle], ax
  mov bx, ax
  mov ax, 4202h         ; to the end
  xor cx, cx
  xor dx, dx
  int 21h
copy:
  cmp word [total], 1024
  jae close
  mov ah, 3Fh           ; read standard input
  xor bx, bx
  mov cx, 128
  mov dx, buffer
  int 21h
  jc close
  test ax, ax
  jz close
  add [total], ax
  mov cx, ax
  mov ah, 40h           ; write
  mov bx, [handle]
  mov dx, buffer
  int 21h
  jmp copy
close:
  mov ah, 3Eh
  mov bx, [handle]
  int 21h
quit:
  mov ax, 4C00h
  int 21h
out_name db 'C:\READ.TXT', 0
handle dw 0
total dw 0
buffer times 128 db 0
)";

// PKZIP reads a new archive's comment from its standard input. The line
// that adds the comment file runs only when that file can be read from
// the work folder (DOSBox would leave the archiver reading the keyboard,
// and the batch would hang); the line that strips a comment reads an
// empty file (DOSBox's NUL reads as endless zero bytes). A comment reader
// stands in for PKZIP on the comment lines (PKZIP.COM, found before
// PKZIP.EXE); a hang ends at a short time limit and fails the case.
TEST_F(EndToEndTest, CommentLinesNeverWait) {
  struct Case {
    const char* what;
    const char* lines;  // the comment settings
    bool comment_file;  // whether C:\COMMENT is there
    const char* read;   // what the comment reader read; nullptr: it did not run
    const char* error;  // part of the message; "" for none
  };
  const Case cases[] = {
      {"add a comment file that is not there", "C:\\COMMENT COMMENT FILE\r\nYES ADD COMMENT\r\n",
       false, nullptr,
       "Error: The comment file \"C:\\COMMENT\" cannot be read as a file of drive C:"},
      {"add a comment file named without its folder", "COMMENT COMMENT FILE\r\nYES ADD COMMENT\r\n",
       true, nullptr, "Error: The comment file \"COMMENT\" cannot be read as a file of drive C:"},
      {"strip the comment", "YES STRIP COMMENT\r\n", false, "", ""},
      {"strip the comment, then add the comment file",
       "C:\\COMMENT COMMENT FILE\r\nYES STRIP COMMENT\r\nYES ADD COMMENT\r\n", true,
       "a comment\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_, {.limit_seconds = 20, .small = ""});
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"EXTRACT=1"}));
    ASSERT_TRUE(drive.Fake("PKZIP", 0, 0, {"PACK=1", "MAKE=3", "MAKEEXT='.ZIP'"}));
    const std::string reader = drive.Assemble("COMMENT", kCommentReader);
    ASSERT_NE("", reader);
    drive.Write("ARC/PKZIP.COM", reader);
    drive.Write("VORLANX.CFG", std::string("PKZIP2 ARCHIVE\r\nCONVERT ARJ\r\n") + c.lines);
    if (c.comment_file) drive.Write("COMMENT", "a comment\r\n");
    drive.Write("IN/DEMO.ARJ", test::ArjStart());

    const auto start = std::chrono::steady_clock::now();
    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ARJ"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(15)) << "the batch hung";

    EXPECT_EQ(0, r.status) << r.err;
    if (*c.error) {
      EXPECT_NE(std::string::npos, r.err.find(c.error)) << r.err;
    } else {
      EXPECT_EQ(std::string::npos, r.err.find("Error")) << r.err;
    }
    EXPECT_EQ(fs::exists(drive.Host("READ.TXT")), c.read != nullptr);
    if (c.read) {
      EXPECT_EQ(c.read, drive.Read("READ.TXT"));
    }
    EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"ARJ x -y -jg+ C:\\IN\\DEMO.ARJ",
                                                     "PKZIP -mexrp -wHS C:\\IN\\DEMO *.*"}));
    // Converted; the empty comment file went with the work folders.
    Tree after = {{"IN/DEMO.ZIP", "PKZIP -mexrp -wHS C:\\IN\\DEMO *.*\r\n"}};
    if (c.comment_file) after["COMMENT"] = "a comment\r\n";
    EXPECT_EQ(drive.Files(), WithDirectories(after));
  }
}

// ARJ takes the comment from a file named in its switch: the comment is
// stripped with the empty file, then the comment file is added, each line
// with the full path of the user's ARJ.
TEST_F(EndToEndTest, ArjCommentLines) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nC:\\COMMENT COMMENT FILE\r\nYES STRIP "
              "COMMENT\r\nYES ADD COMMENT\r\n");
  drive.Write("COMMENT", "a comment\r\n");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{
                             "PKUNZIP -d -o C:\\IN\\DEMO.ZIP",
                             "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                             "ARJ c C:\\IN\\DEMO -zC:\\VORLANX\\NOCOMENT.TXT",
                             "ARJ c C:\\IN\\DEMO -zC:\\COMMENT",
                         }));
  EXPECT_EQ(drive.Files(),
            WithDirectories({{"IN/DEMO.ARJ", NewArj("DEMO")}, {"COMMENT", "a comment\r\n"}}));
}

}  // namespace
}  // namespace vorlanx
