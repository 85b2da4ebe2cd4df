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
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using test::ProgramResult;
using test::RunProgram;

// Files and directories under drive C:, by path relative to it; directories
// end in '/' and map to "".
using Tree = std::map<std::string, std::string>;

// A local file header of PKZIP 2: the identification tells PKZIP2 by content.
const std::string kZip = test::Zip2();

// Longest a DOSBox run may take before it is killed: a hung batch fails the
// test instead of stopping the suite.
constexpr int kDosboxLimitSeconds = 60;

// Ticks of the BIOS clock (18.2 a second) that the slow fake extractor
// waits: about three seconds.
constexpr int kSlowTicks = 55;

// True when another process holds the flock on `path`.
bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // releases the lock if it was ours
  return taken;
}

// Polls `done` until it holds or `limit` has passed; whether it held.
bool WaitFor(const std::function<bool()>& done, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits, when it goes out of scope, for the DOSBox that holds the lock on
// the batch file to end, so that none outlives its test.
struct BatchEndWait {
  std::string batch;  // host path of THEBATCH.BAT
  ~BatchEndWait() {
    EXPECT_TRUE(WaitFor([this] { return !Locked(batch); }, seconds(kDosboxLimitSeconds + 10)))
        << "DOSBox still holds " << batch;
  }
};

// A drive C: set up for vorlanx-drop: platform settings with the DOS path
// C:\ARC, a configuration converting PKZIP archives to ARJ with TBSCAN on,
// and DOSBox started through a wrapper that bounds its run.
class DosDrive {
 public:
  DosDrive(const std::string& dosbox, const std::string& nasm, const std::string& timeout)
      : nasm_(nasm) {
    const std::string wrapper = plat_.Host("host/dosbox");
    const std::string limit = std::to_string(kDosboxLimitSeconds);
    // The wrapper notes its process id, which `timeout` keeps and makes the
    // id of the process group it runs DOSBox in.
    plat_.WriteFile("host/dosbox", "#!/bin/sh\necho $$ > \"" + Host("host/dosbox.pid") +
                                       "\"\nexec \"" + timeout + "\" -k 5 " + limit + " \"" +
                                       dosbox + "\" \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    const std::string ini = "[drives]\nC = " + DriveDir() +
                            "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " + wrapper + "\n";
    plat_.WriteFile(".config/vorlanx/platform.ini", ini);
    plat_.WriteFile("VORLANX.CFG",
                    "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\VORLANX.LOG LOG FILE "
                    "LOCATION\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
    fs::create_directories(plat_.Host("ARC"));
  }

  std::string DriveDir() const { return plat_.FileSystem().DriveDir(); }
  std::string Host(const std::string& relative) const { return plat_.Host(relative); }
  void Write(const std::string& relative, const std::string& bytes) const {
    plat_.WriteFile(relative, bytes);
  }
  std::string Read(const std::string& relative) const { return plat_.ReadFile(relative); }

  // Builds C:\ARC\<NAME>.EXE, which exits with `code` after `wait_ticks`;
  // `defines` choose what else it does (see fake.asm), e.g. "EXTRACT=1".
  testing::AssertionResult Fake(const std::string& name, int code, int wait_ticks = 0,
                                const std::vector<std::string>& defines = {}) const {
    std::vector<std::string> args = {nasm_,
                                     "-f",
                                     "bin",
                                     "-DNAME='" + name + "'",
                                     "-DCODE=" + std::to_string(code),
                                     "-DWAIT=" + std::to_string(wait_ticks),
                                     "-o",
                                     Host("ARC/" + name + ".EXE")};
    for (const std::string& d : defines) args.push_back("-D" + d);
    args.push_back(VORLANX_TEST_DATA "/e2e/fake.asm");
    const ProgramResult r = RunProgram(args, DriveDir());
    if (r.status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "nasm for " << name << ": " << r.err;
  }

  // Runs vorlanx-drop in drive C: with `args`.
  ProgramResult Drop(std::vector<std::string> args) const {
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    return RunProgram(args, DriveDir(),
                      {"XDG_CONFIG_HOME=" + Host(".config"), "SDL_VIDEODRIVER=dummy"});
  }

  // The drive's contents, without the test's own set-up and the files that
  // every drop writes (batch, configuration, log, the fakes' record).
  Tree Files() const {
    static const char* const kSetUp[] = {
        "ARC",     "host",         "RAN.TXT",     "SEEN.TXT",
        ".config", "THEBATCH.BAT", "VORLANX.CFG", "VORLANX.LOG",
    };
    Tree tree;
    const fs::path root = DriveDir();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
      const std::string rel = fs::relative(it->path(), root).string();
      if (it.depth() == 0 &&
          std::find(std::begin(kSetUp), std::end(kSetUp), rel) != std::end(kSetUp)) {
        it.disable_recursion_pending();
        continue;
      }
      tree[it->is_directory() ? rel + "/" : rel] = it->is_directory() ? "" : Read(rel);
    }
    return tree;
  }

  // The fakes' record, a line per run: the program's name and its
  // arguments, blanks between them reduced to one.
  std::vector<std::string> Ran() const { return RecordLines("RAN.TXT"); }

  // The packers' record of the files they found: PACK and its record
  // line, then SEEN and a file name for each file.
  std::vector<std::string> Seen() const { return RecordLines("SEEN.TXT"); }

  // Stops the running DOSBox at once, as a user closing its window or a
  // power cut would.
  void KillDosbox() const {
    const int pid = std::atoi(Read("host/dosbox.pid").c_str());
    if (pid > 1) ::kill(-pid, SIGKILL);
  }

  // The lines of a record file, blanks between words reduced to one.
  std::vector<std::string> RecordLines(const std::string& relative) const {
    std::vector<std::string> lines;
    std::stringstream record(Read(relative));
    std::string line;
    while (std::getline(record, line)) {
      std::stringstream words(line);
      std::string word;
      std::string joined;
      while (words >> word) joined += (joined.empty() ? "" : " ") + word;
      lines.push_back(joined);
    }
    return lines;
  }

 private:
  test::TestPlatform plat_;  // for its fresh drive directory
  std::string nasm_;         // host path of nasm
};

// The three commands the batch runs for C:\IN\<stem>.ZIP, as the fakes
// record them.
std::vector<std::string> CommandsFor(const std::string& stem) {
  return {
      "PKUNZIP -d -o C:\\IN\\" + stem,
      "TBSCAN ad",
      "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*",
  };
}

// `tree` with every directory that holds one of its files added.
Tree WithDirectories(Tree tree) {
  const Tree files = tree;
  for (const auto& entry : files) {
    const std::string& path = entry.first;
    for (std::size_t slash = path.find('/'); slash != std::string::npos && slash + 1 < path.size();
         slash = path.find('/', slash + 1)) {
      tree[path.substr(0, slash + 1)] = "";
    }
  }
  return tree;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = test::OnPath("dosbox");
    nasm_ = test::OnPath("nasm");
    timeout_ = test::OnPath("timeout");
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed";
    if (nasm_.empty()) GTEST_SKIP() << "nasm is not installed";
    ASSERT_FALSE(timeout_.empty()) << "timeout (coreutils) is not installed";
    ASSERT_TRUE(fs::exists(VORLANX_BUILD_DIR "/dos/MOVE.COM"));
  }
  std::string dosbox_, nasm_, timeout_;  // host paths of the tools
};

// One archive dropped and the batch waited for. A failed extraction, a
// find or a failed creation moves the original aside, and nothing more is
// done for it: the packer runs only on what was extracted cleanly, and the
// original is deleted only once its new archive was made. The end-of-run
// clean-up leaves only the work directories that hold something.
TEST_F(EndToEndTest, WhereTheDroppedArchiveEndsUp) {
  struct Case {
    const char* what;
    int unzip, scan, arj;  // exit codes of PKUNZIP, TBSCAN and ARJ
    bool packed;           // whether ARJ ran
    std::string stem;      // drops C:\IN\<stem>.ZIP
    std::string lands;     // where it is afterwards; "" when deleted
    Tree before;           // further files on the drive, kept as they are
  };
  const Case cases[] = {
      {"extraction fails", 1, 0, 0, false, "DEMO", "VORLANX/ERROR/DEMO.ZIP", {}},
      {"every step succeeds", 0, 0, 0, true, "DEMO", "", {}},
      {"the scanner reports a find", 0, 4, 0, false, "DEMO", "VORLANX/VIRUS/DEMO.ZIP", {}},
      {"TBSCAN's exit code 1 is no find", 0, 1, 0, true, "DEMO", "", {}},
      {"creation fails", 0, 0, 1, true, "DEMO", "VORLANX/ERROR/DEMO.ZIP", {}},
      {"an earlier failure's archive of the same name",
       1,
       0,
       0,
       false,
       "DEMO",
       "VORLANX/ERROR/DEMO~1.ZIP",
       {{"VORLANX/ERROR/DEMO.ZIP", "earlier"}}},
      {"a '%' in the name, extraction fails", 1, 0, 0, false, "100%", "VORLANX/ERROR/100%.ZIP", {}},
      {"a '%' in the name, creation fails", 0, 0, 1, true, "100%", "VORLANX/ERROR/100%.ZIP", {}},
      {"a '%' in the name, every step succeeds", 0, 0, 0, true, "100%", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", c.unzip));
    ASSERT_TRUE(drive.Fake("TBSCAN", c.scan));
    ASSERT_TRUE(drive.Fake("ARJ", c.arj));
    const std::string dropped = "IN/" + c.stem + ".ZIP";
    drive.Write(dropped, kZip);
    for (const auto& [path, bytes] : c.before) drive.Write(path, bytes);

    const ProgramResult r = drive.Drop({"--wait", dropped});

    EXPECT_EQ(0, r.status) << r.err;
    Tree after = c.before;
    if (!c.lands.empty()) after[c.lands] = kZip;
    after["IN/"] = "";
    EXPECT_EQ(drive.Files(), WithDirectories(after));
    std::vector<std::string> ran = CommandsFor(c.stem);
    if (!c.packed) ran.pop_back();
    EXPECT_EQ(drive.Ran(), ran);
    EXPECT_EQ(!c.lands.empty(),
              r.err.find("There are errors: Check your log file") != std::string::npos)
        << r.err;
  }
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
// original is in ERROR, byte for byte, and the second archive's packer
// finds exactly the second archive's files, which it converts.
TEST_F(EndToEndTest, FailedCreationKeepsItsOriginalAndMixesNothing) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(TwoArchiveFakes(drive, "Z1.TXT", ""));

  const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.LZH"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Seen(),
            test::Concat(Packed("ONE", {"Z1.TXT", "Z2.TXT"}), Packed("TWO", {"L1.TXT"})));
  EXPECT_EQ(drive.Files(), WithDirectories({
                               {"IN/ONE.ARJ", NewArj("ONE")},  // what the failed packer left
                               {"IN/TWO.ARJ", NewArj("TWO")},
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

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Seen(), Packed("TWO", {"L1.TXT"}));
  EXPECT_EQ(drive.Files(), WithDirectories({
                               {"IN/TWO.ARJ", NewArj("TWO")},
                               {"VORLANX/VIRUS/ONE.ZIP", kOne},
                           }));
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

    EXPECT_EQ(0, r.status) << r.err;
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
// .LZH, the one archive that was made, is not deleted.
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

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"PKUNZIP -d -o C:\\IN\\DEMO",
                                                   "LHA m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*",
                                                   "LHA s /a+ /m C:\\IN\\DEMO"}));
  EXPECT_EQ(drive.Files(), WithDirectories({
                               {"IN/DEMO.LZH", "LHA m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*\r\n"},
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

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(drive.Ran(), (std::vector<std::string>{"PKUNZIP -d -o C:\\IN\\DEMO",
                                                   "ARJ m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"}));
  EXPECT_EQ(kZip, drive.Read("VORLANX/ERROR/DEMO.ZIP"));
}

// DOSBox is killed while the first archive's packer runs: its original is
// held in \VORLANX\1, intact, and nothing is lost. The next drop is refused
// and names it; once it is moved back, the drop goes through.
TEST_F(EndToEndTest, StoppedBatchHoldsTheOriginalUntilItIsMovedBack) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0, kSlowTicks * 10, {"PACK=1", "KEEP=1"}));
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);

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
  EXPECT_EQ("", again.err);
  EXPECT_EQ(kZip, drive.Read("IN/DEMO.ZIP"));
}

// A program the batch names is missing: DOSBox is not started at all, so
// the delete line cannot destroy an archive that nothing extracted. One
// box names every missing program and only those.
TEST_F(EndToEndTest, MissingProgramStartsNothing) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, drive.Read("THEBATCH.BAT").find("ARJ.EXE m "));
  EXPECT_EQ(drive.Files(), (Tree{{"IN/", ""}, {"IN/DEMO.ZIP", kZip}}));
  EXPECT_FALSE(fs::exists(drive.Host("RAN.TXT")));
  const std::size_t box = r.err.find("ERROR: ");
  ASSERT_NE(std::string::npos, box) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("ERROR: ", box + 1)) << r.err;
  const std::string text = r.err.substr(box, r.err.find('\n', box) - box);
  EXPECT_NE(std::string::npos, text.find("TBSCAN.EXE")) << text;
  EXPECT_NE(std::string::npos, text.find("ARJ.EXE")) << text;
  EXPECT_EQ(std::string::npos, text.find("PKUNZIP")) << text;
}

// A drop while a batch runs is refused: the running batch file stays as it
// is, the second archive is left alone, and the running batch's work
// directories are not removed under it. The first batch then finishes its
// work undisturbed.
TEST_F(EndToEndTest, SecondDropWhileABatchRunsIsRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0, kSlowTicks));
  ASSERT_TRUE(drive.Fake("TBSCAN", 0));
  ASSERT_TRUE(drive.Fake("ARJ", 0));
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);
  const BatchEndWait first_batch_end{drive.Host("THEBATCH.BAT")};

  // Started, not waited for; the batch is inside the slow extraction once
  // PKUNZIP has recorded itself.
  const ProgramResult first = drive.Drop({"IN/DEMO.ZIP"});
  ASSERT_EQ(0, first.status) << first.err;
  ASSERT_TRUE(WaitFor([&] { return !drive.Ran().empty(); }, seconds(30)));
  const std::string batch = drive.Read("THEBATCH.BAT");
  ASSERT_TRUE(Locked(drive.Host("THEBATCH.BAT")));

  const ProgramResult second = drive.Drop({"--wait", "IN/OTHER.ZIP"});

  EXPECT_EQ(1, second.status);
  EXPECT_NE(std::string::npos, second.err.find("A conversion batch is still running"))
      << second.err;
  EXPECT_EQ(batch, drive.Read("THEBATCH.BAT"));
  EXPECT_TRUE(Locked(drive.Host("THEBATCH.BAT"))) << "the slow extraction ended too early";
  EXPECT_TRUE(fs::is_directory(drive.Host("QUIBTMP")));
  EXPECT_TRUE(fs::is_directory(drive.Host("VORLANX/ERROR")));

  // Without --wait nobody cleans up: the empty work directories stay.
  ASSERT_TRUE(WaitFor([&] { return !Locked(drive.Host("THEBATCH.BAT")); },
                      seconds(kDosboxLimitSeconds + 10)));
  EXPECT_EQ(drive.Files(), (Tree{{"IN/", ""},
                                 {"IN/OTHER.ZIP", kZip},
                                 {"QUIBTMP/", ""},
                                 {"VORLANX/", ""},
                                 {"VORLANX/ERROR/", ""},
                                 {"VORLANX/VIRUS/", ""}}));
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
}

}  // namespace
}  // namespace vorlanx
