// A drop, from the batch lock to the start of the batch: the per-file
// pipeline's filters, the lines each accepted archive gets, and what the
// user is shown.
#include "core/drop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "core/decisions.h"
#include "core/log.h"
#include "core/work_folders.h"
#include "recognition/stamp.h"
#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::Concat;
using test::DosLines;
using test::Message;
using test::SameBytes;

constexpr char kCannotOpenBatch[] = "Cannot open main processing batch file";
constexpr char kBatchNotWhole[] =
    "The batch file C:\\THEBATCH.BAT could not be written whole (is drive C: full?): it was "
    "emptied and not started";

// The programs as the batch names them: by their bare names while the
// drive has none of them, else by their full paths.
struct Programs {
  std::string move = "MOVE";
  std::string arj = "ARJ.EXE";
};

// The end of archive n's lines after its creation succeeded: the jump over
// its failure's lines, which move the original (`held`, as the batch names
// it) and the new archive, when it is there, into ERROR; then its tidy-up.
std::vector<std::string> FailedAndEnd(const std::string& k, const std::string& held,
                                      const std::string& made, const std::string& move = "MOVE") {
  return {
      "@GOTO V" + k,
      ":F" + k,
      "C:",
      "@" + move + " " + held + " C:\\VORLANX\\ERROR\\0",
      "@" + move + " /E " + made,
      "@IF NOT ERRORLEVEL 1 " + move + " " + made + " C:\\VORLANX\\ERROR\\0",
      ":V" + k,
      "C:",
      "Z:\\MOUNT.COM -u W:",
      "CD \\QUIBTMP",
      "RD \\QUIBTMP\\" + k,
      "RD \\VORLANX\\" + k,
  };
}

// The lines of archive n of a batch converted to ARJ, without scanner, the
// original held aside while the new archive is made and deleted once the
// new archive is there: `extraction` is the
// program part of its kind's extraction line, `comments` the comment lines
// after the creation; the paths are as they stand in the batch.
std::vector<std::string> ToArj(unsigned n, const std::string& extraction,
                               const std::string& dos_full, const std::string& dos_base,
                               const std::vector<std::string>& comments = {},
                               const Programs& p = {}) {
  const std::string k = std::to_string(n);
  const std::string held = "C:\\VORLANX\\" + k + dos_full.substr(dos_full.rfind('\\'));
  std::vector<std::string> lines = {
      "@REM ARCHIVE " + k + " " + dos_full,
      "@IF EXIST \\QUIBTMP\\" + k + "\\NUL GOTO V" + k,
      "MD \\QUIBTMP\\" + k,
      "CD \\QUIBTMP\\" + k,
      "@IF NOT EXIST \\QUIBTMP\\" + k + "\\NUL GOTO V" + k,
      "Z:\\MOUNT.COM W: " + k,
      "W:",
      "@IF EXIST \\QUIBTMP\\NUL GOTO V" + k,
      extraction + " " + dos_full + "  ",
      "@IF ERRORLEVEL == 1 MD C:\\VORLANX\\" + k,
      "@IF ERRORLEVEL == 1 " + p.move + " " + dos_full + " C:\\VORLANX\\ERROR\\0",
      "@IF ERRORLEVEL == 1 GOTO V" + k,
      "@IF EXIST C:\\VORLANX\\" + k + "\\NUL GOTO V" + k,
      "MD C:\\VORLANX\\" + k,
      "@" + p.move + " " + dos_full + " C:\\VORLANX\\" + k,
      p.arj + " m -a+ -r+ -y+ -jm " + dos_base + " *.*",
      "@IF ERRORLEVEL 1 GOTO F" + k,
  };
  lines = Concat(lines, comments);
  return Concat(lines, Concat({"@" + p.move + " /E " + dos_base + ".ARJ",
                               "@IF NOT ERRORLEVEL 1 IF EXIST " + held + " DEL " + held},
                              FailedAndEnd(k, held, dos_base + ".ARJ", p.move)));
}
std::vector<std::string> ZipToArj(unsigned n, const std::string& dos_full,
                                  const std::string& dos_base,
                                  const std::vector<std::string>& comments = {}) {
  return ToArj(n, "PKUNZIP.EXE -d -o", dos_full, dos_base, comments);
}

// The lines of DEMO.ZIP to ARJ with the original kept in place, in the
// folders of number n: no holding lines, a failed extraction marks itself
// with \VORLANX\<n>, and a failed creation moves the original from its
// place into ERROR, with the new archive.
std::vector<std::string> DemoZipToArjKeptInPlace(unsigned n = 1) {
  const std::string k = std::to_string(n);
  const std::string marker = "C:\\VORLANX\\" + k;
  const std::vector<std::string> lines = {
      "@REM ARCHIVE " + k + " C:\\IN\\DEMO.ZIP",
      "@IF EXIST \\QUIBTMP\\" + k + "\\NUL GOTO V" + k,
      "MD \\QUIBTMP\\" + k,
      "CD \\QUIBTMP\\" + k,
      "@IF NOT EXIST \\QUIBTMP\\" + k + "\\NUL GOTO V" + k,
      "Z:\\MOUNT.COM W: " + k,
      "W:",
      "@IF EXIST \\QUIBTMP\\NUL GOTO V" + k,
      "PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
      "@IF ERRORLEVEL == 1 MD " + marker,
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR\\0",
      "@IF ERRORLEVEL == 1 GOTO V" + k,
      "@IF EXIST " + marker + "\\NUL GOTO V" + k,
      "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
      "@IF ERRORLEVEL 1 GOTO F" + k,
  };
  return Concat(lines, FailedAndEnd(k, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ARJ"));
}

// A host folder of the test's own, removed at its end: the DOS tools
// drive, or a place outside drive C:.
struct HostFolder {
  HostFolder() : path(test::MakeTemporaryDirectory("vorlanx-host")) {}
  ~HostFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string path;
};

// A batch holding the header and then `lines`; the drop's first archive
// (the tests' archives are all of the first hundred) makes their group of
// ERROR after its first line.
std::string BatchOf(std::vector<std::string> lines) {
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("@REM ARCHIVE ");
  });
  if (first != lines.end()) lines.insert(first + 1, "MD C:\\VORLANX\\ERROR\\0");
  return DosLines(Concat(test::BatchHeaderLines(), lines));
}

// Log lines for the messages, at the test clock's time.
std::string LogLines(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) out += "\r\n 03/07/1995 09:05:01  " + m + " ";
  return out;
}

// The settings every drop here starts from: a few kinds to convert, to ARJ,
// with the log on and its banner written.
void Prepare(Run& run) {
  run.settings.conversion_list = {};
  run.settings.conversion_list[0] = PKZIP2;
  run.settings.conversion_list[1] = PKZIP1;
  run.settings.conversion_list[2] = ARJ;
  run.settings.conversion_list[3] = HA;
  run.settings.conversion_list[4] = LHA;
  run.settings.target = ARJ;
  run.settings.log_file = "C:\\VORLANX.LOG";
  run.settings.comment_file = "C:\\COMMENT";
  WriteLogBanner(run);
}

class DropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare(run);
    banner = plat.ReadFile("VORLANX.LOG");
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  }
  DropResult Drop(const std::vector<std::string>& paths) { return HandleDrop(run, paths); }
  std::string Batch() const { return plat.ReadFile("THEBATCH.BAT"); }
  // The log lines written since the banner.
  std::string Log() const { return plat.ReadFile("VORLANX.LOG").substr(banner.size()); }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
  std::string banner;
};

// The example drop: C:\IN\DEMO.ZIP of PKZIP 2 to ARJ, comment stripped and
// set. The original is extracted by its name with extension, held in
// \VORLANX\1 while the new archive is made and deleted once it exists; the
// comment lines run only after a successful creation, each only while the
// file it reads is there. The comment is stripped with the program's own
// empty file, made afresh by the drop (NUL would read as endless zero bytes
// in DOSBox). The batch is started once and the lock given up.
TEST_F(DropTest, ExampleDropToArjWithComments) {
  run.settings.strip_comment = true;
  run.settings.add_comment = true;
  plat.WriteFile("COMMENT", "Converted by Vorlanx");
  plat.WriteFile("VORLANX/NOCOMENT.TXT", "left by an earlier run");
  const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
  EXPECT_TRUE(result.written);
  EXPECT_EQ(BatchStart::Outcome::kStarted, result.start.outcome);
  EXPECT_TRUE(SameBytes(
      BatchOf({
          "@REM ARCHIVE 1 C:\\IN\\DEMO.ZIP",
          "@IF EXIST \\QUIBTMP\\1\\NUL GOTO V1",
          "MD \\QUIBTMP\\1",
          "CD \\QUIBTMP\\1",
          "@IF NOT EXIST \\QUIBTMP\\1\\NUL GOTO V1",
          "Z:\\MOUNT.COM W: 1",
          "W:",
          "@IF EXIST \\QUIBTMP\\NUL GOTO V1",
          "PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
          "@IF ERRORLEVEL == 1 MD C:\\VORLANX\\1",
          "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR\\0",
          "@IF ERRORLEVEL == 1 GOTO V1",
          "@IF EXIST C:\\VORLANX\\1\\NUL GOTO V1",
          "MD C:\\VORLANX\\1",
          "@MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\1",
          "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
          "@IF ERRORLEVEL 1 GOTO F1",
          "@IF EXIST C:\\VORLANX\\NOCOMENT.TXT ARJ.EXE c C:\\IN\\DEMO -zC:\\VORLANX\\NOCOMENT.TXT",
          "@IF EXIST C:\\COMMENT ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT",
          "@MOVE /E C:\\IN\\DEMO.ARJ",
          "@IF NOT ERRORLEVEL 1 IF EXIST C:\\VORLANX\\1\\DEMO.ZIP DEL C:\\VORLANX\\1\\DEMO.ZIP",
          "@GOTO V1",
          ":F1",
          "C:",
          "@MOVE C:\\VORLANX\\1\\DEMO.ZIP C:\\VORLANX\\ERROR\\0",
          "@MOVE /E C:\\IN\\DEMO.ARJ",
          "@IF NOT ERRORLEVEL 1 MOVE C:\\IN\\DEMO.ARJ C:\\VORLANX\\ERROR\\0",
          ":V1",
          "C:",
          "Z:\\MOUNT.COM -u W:",
          "CD \\QUIBTMP",
          "RD \\QUIBTMP\\1",
          "RD \\VORLANX\\1",
      }),
      Batch()));
  EXPECT_EQ(1, plat.starts);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
  EXPECT_TRUE(fs::is_regular_file(plat.Host("VORLANX/NOCOMENT.TXT")));
  EXPECT_EQ("", plat.ReadFile("VORLANX/NOCOMENT.TXT"));
  EXPECT_EQ(-1, plat.LockDescriptor());
}

// With the programs on the drive's DOS path and MOVE on the tools drive,
// every program is named by the full path DOS will run it from, so that no
// program an archive brought into the work folder runs instead. With the
// scanner, a find moves the original into VIRUS before it is held, and the
// jump after the scan then ends the archive's lines.
TEST_F(DropTest, ExampleDropWithScannerNamesEveryProgramByItsPath) {
  HostFolder tools;
  tools.Write("MOVE.COM", "\xC3");
  plat.SetDosPrograms("C:\\ARC", tools.path);
  for (const char* program : {"ARC/PKUNZIP.EXE", "ARC/ARJ.EXE", "ARC/TBSCAN.EXE"}) {
    plat.WriteFile(program, test::DosExe());
  }
  run.settings.scan = true;
  run.settings.scanner_program = "TBSCAN.EXE ";
  run.settings.scanner_switches = " ad";
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(
      SameBytes(BatchOf({
                    "@REM ARCHIVE 1 C:\\IN\\DEMO.ZIP",
                    "@IF EXIST \\QUIBTMP\\1\\NUL GOTO V1",
                    "MD \\QUIBTMP\\1",
                    "CD \\QUIBTMP\\1",
                    "@IF NOT EXIST \\QUIBTMP\\1\\NUL GOTO V1",
                    "Z:\\MOUNT.COM W: 1",
                    "W:",
                    "@IF EXIST \\QUIBTMP\\NUL GOTO V1",
                    "C:\\ARC\\PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
                    "@IF ERRORLEVEL == 1 MD C:\\VORLANX\\1",
                    "@IF ERRORLEVEL == 1 Y:\\MOVE.COM C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR\\0",
                    "@IF ERRORLEVEL == 1 GOTO V1",
                    "@IF EXIST C:\\VORLANX\\1\\NUL GOTO V1",
                    "C:\\ARC\\TBSCAN.EXE   ad  ",
                    "@IF ERRORLEVEL == 4 MD C:\\VORLANX\\1",
                    "@IF ERRORLEVEL == 4 Y:\\MOVE.COM C:\\IN\\DEMO.ZIP C:\\VORLANX\\VIRUS",
                    "@IF EXIST C:\\VORLANX\\1\\NUL GOTO V1",
                    "MD C:\\VORLANX\\1",
                    "@Y:\\MOVE.COM C:\\IN\\DEMO.ZIP C:\\VORLANX\\1",
                    "C:\\ARC\\ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                    "@IF ERRORLEVEL 1 GOTO F1",
                    "@Y:\\MOVE.COM /E C:\\IN\\DEMO.ARJ",
                    "@IF NOT ERRORLEVEL 1 IF EXIST C:\\VORLANX\\1\\DEMO.ZIP DEL "
                    "C:\\VORLANX\\1\\DEMO.ZIP",
                    "@GOTO V1",
                    ":F1",
                    "C:",
                    "@Y:\\MOVE.COM C:\\VORLANX\\1\\DEMO.ZIP C:\\VORLANX\\ERROR\\0",
                    "@Y:\\MOVE.COM /E C:\\IN\\DEMO.ARJ",
                    "@IF NOT ERRORLEVEL 1 Y:\\MOVE.COM C:\\IN\\DEMO.ARJ C:\\VORLANX\\ERROR\\0",
                    ":V1",
                    "C:",
                    "Z:\\MOUNT.COM -u W:",
                    "CD \\QUIBTMP",
                    "RD \\QUIBTMP\\1",
                    "RD \\VORLANX\\1",
                }),
                Batch()));
  EXPECT_TRUE(plat.messages.empty());
}

// The programs are looked up at every drop: one installed since the last
// drop is named by its path, one that became unrunnable by its bare name.
TEST_F(DropTest, ProgramsAreLookedUpAtEveryDrop) {
  plat.SetDosPrograms("C:\\ARC", "");
  plat.WriteFile("ARC/ARJ.EXE", test::DosExe());
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf(ToArj(1, "PKUNZIP.EXE -d -o", "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO",
                                      {}, {"MOVE", "C:\\ARC\\ARJ.EXE"})),
                        Batch()));

  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/ARJ.EXE", "");
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(
      SameBytes(BatchOf(ToArj(1, "C:\\ARC\\PKUNZIP.EXE -d -o", "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")),
                Batch()));
}

// Without deleting originals the original stays where it is: no holding
// lines, and the creation's move and jump name it in place.
TEST_F(DropTest, OriginalKeptInPlace) {
  run.settings.delete_originals = false;
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf(DemoZipToArjKeptInPlace()), Batch()));
}

// Several files, in the order of the drop; each filter's skip leaves no
// line, and only the files that cannot be opened or named are reported.
TEST_F(DropTest, SeveralFilesWithEveryFilter) {
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  plat.WriteFile("IN/NOTES.TXT", "just text, no archive at all");
  plat.WriteFile("IN/OLD.LZH", "whatever is in it");  // LHA by its name
  plat.WriteFile("IN/RAR.DAT", std::string("Rar!\x1a\x07\x00", 7) + std::string(20, '\0'));
  plat.WriteFile("IN/SFX.EXE", test::Zip2());              // an executable, take_executables off
  plat.WriteFile("IN/STAMPED.ARJ", test::ArjStart(0x40));  // security envelope
  plat.WriteFile("IN/PLAIN.ARJ", test::ArjStart(0));
  plat.WriteFile("IN/long file.zip", test::Zip2());
  run.settings.conversion_list[4] = NOT_AN_ARCHIVE;  // LHA no longer converted
  EXPECT_TRUE(Drop({
                       "C:\\IN\\DEMO.ZIP",
                       "C:\\IN\\NOTES.TXT",            // no archive
                       "C:\\IN\\OLD.LZH",              // not on the conversion list
                       "C:\\IN\\RAR.DAT",              // RAR: not on the list either
                       "C:\\IN\\SFX.EXE",              // executable
                       "C:\\IN\\STAMPED.ARJ",          // stamped, break_stamps off
                       "C:\\IN\\GONE.ZIP",             // vanished: the identification's message
                       plat.Host("IN/long file.zip"),  // no DOS name: refused with its reason
                       "C:\\IN\\PLAIN.ARJ",
                       "C:\\IN\\B.ZIP",
                   })
                  .written);
  EXPECT_TRUE(SameBytes(
      BatchOf(Concat(Concat(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO"),
                            ToArj(2, "ARJ.EXE x -y -jg+", "C:\\IN\\PLAIN.ARJ", "C:\\IN\\PLAIN")),
                     ZipToArj(3, "C:\\IN\\B.ZIP", "C:\\IN\\B"))),
      Batch()));
  EXPECT_EQ((std::vector<Message>{
                {"Error", "Could not open C:\\IN\\GONE.ZIP", Severity::kError},
                {"ERROR",
                 "Could not use " + plat.Host("IN/long file.zip") +
                     ": \"long file.zip\" is not a DOS name (8.3 characters)",
                 Severity::kError},
            }),
            plat.messages);
  EXPECT_EQ(1, plat.starts);
}

// Every decision the drop makes, each for a file dropped on its own, and the
// line that tells it: the reason's word, the kind (with the target for a
// conversion) and the path; a refused name adds why.
TEST(DropDecisions, EveryDecisionHasItsLine) {
  using Arrange = void (*)(vorlanx::Run&, test::TestPlatform&);
  struct Case {
    Arrange arrange;      // settings and files beyond IN/DEMO.ZIP
    std::string dropped;  // DOS path, or a host path under the drive ("/" in front)
    std::string line;
  };
  const Arrange none = [](vorlanx::Run&, test::TestPlatform&) {};
  const Case cases[] = {
      {none, "C:\\IN\\DEMO.ZIP", "convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP"},
      {[](vorlanx::Run&, test::TestPlatform& p) { p.WriteFile("IN/long file.zip", test::Zip2()); },
       "/IN/long file.zip",
       "skip refused-name {drive}/IN/long file.zip: \"long file.zip\" is not a DOS name (8.3 "
       "characters)"},
      {none, "C:\\IN\\GONE.ZIP", "skip cannot-open C:\\IN\\GONE.ZIP"},
      {[](vorlanx::Run&, test::TestPlatform& p) {
         p.WriteFile("IN/NOTES.TXT", "plain text, no archive");
       },
       "C:\\IN\\NOTES.TXT", "skip not-an-archive C:\\IN\\NOTES.TXT"},
      {[](vorlanx::Run&, test::TestPlatform& p) {
         p.WriteFile("IN/BIG.ZIP", test::ReadSample("ZIP64.ZIP"));
       },
       "C:\\IN\\BIG.ZIP",
       "skip not-an-archive C:\\IN\\BIG.ZIP (a ZIP of version 4.5, which DOS archivers cannot "
       "read)"},
      {[](vorlanx::Run& r, test::TestPlatform& p) {
         r.settings.conversion_list[1] = NOT_AN_ARCHIVE;
         p.WriteFile("IN/OLD.ZIP", std::string("PK\x03\x04\x0A\x00", 6) + std::string(30, '\0'));
       },
       "C:\\IN\\OLD.ZIP", "skip not-on-conversion-list PKZIP1 C:\\IN\\OLD.ZIP"},
      {[](vorlanx::Run&, test::TestPlatform& p) {
         p.WriteFile("IN/X.DAT",
                     std::string("HA\x01\x00\x21\x11\x00\x00\x00", 9) + std::string(30, '\0'));
       },
       "C:\\IN\\X.DAT", "skip cannot-be-extracted HA C:\\IN\\X.DAT"},
      {[](vorlanx::Run& r, test::TestPlatform&) { r.settings.target = RAR; }, "C:\\IN\\DEMO.ZIP",
       "skip no-target PKZIP2 C:\\IN\\DEMO.ZIP"},
      {[](vorlanx::Run& r, test::TestPlatform& p) {
         r.settings.target = PKZIP2;
         r.settings.skip_maximum_compression = true;
         p.WriteFile("IN/DEMO.ZIP", test::Zip2(2));
       },
       "C:\\IN\\DEMO.ZIP", "skip maximum-compression-kept PKZIP2 C:\\IN\\DEMO.ZIP"},
      {[](vorlanx::Run&, test::TestPlatform& p) { p.WriteFile("IN/SFX.EXE", test::Zip2()); },
       "C:\\IN\\SFX.EXE", "skip executable PKZIP2 C:\\IN\\SFX.EXE"},
      {[](vorlanx::Run&, test::TestPlatform& p) {
         p.WriteFile("IN/SIGNED.ARJ", test::ArjStart(0x40));
       },
       "C:\\IN\\SIGNED.ARJ", "skip authenticity-stamp-kept ARJ C:\\IN\\SIGNED.ARJ"},
      {[](vorlanx::Run&, test::TestPlatform& p) { p.WriteFile("IN/DEMO", test::Zip2()); },
       "C:\\IN\\DEMO", "skip no-extension PKZIP2 C:\\IN\\DEMO"},
      {[](vorlanx::Run&, test::TestPlatform& p) { p.WriteFile("IN/DEMO.ARJ", "earlier"); },
       "C:\\IN\\DEMO.ZIP", "skip new-archive-taken PKZIP2 C:\\IN\\DEMO.ZIP"},
      {[](vorlanx::Run& r, test::TestPlatform& p) {
         r.settings.scan = true;
         r.settings.scanner_program = "C:\\TBAV\\SCAN.BAT";
         p.WriteFile("TBAV/SCAN.BAT", test::Zip2());
       },
       "C:\\TBAV\\SCAN.BAT", "skip program-of-the-batch PKZIP2 C:\\TBAV\\SCAN.BAT"},
  };
  std::set<Decision> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    test::TestPlatform plat;
    vorlanx::Run run{plat};
    Prepare(run);
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    c.arrange(run, plat);
    const std::string drive = plat.FileSystem().DriveDir();
    const std::string dropped = c.dropped[0] == '/' ? drive + c.dropped : c.dropped;

    const DropResult result = HandleDrop(run, {dropped});

    ASSERT_EQ(1U, plat.decisions.size());
    std::string line = c.line;
    if (const std::size_t at = line.find("{drive}"); at != std::string::npos) {
      line.replace(at, 7, drive);
    }
    EXPECT_EQ(line, DecisionLine(plat.decisions[0]));
    EXPECT_EQ(plat.decisions[0].decision == Decision::kConvert ? 1U : 0U, result.archives);
    seen.insert(plat.decisions[0].decision);
  }
  EXPECT_EQ(std::size(kDecisionNames), seen.size()) << "a decision without a case";
}

// A dropped file that is one of the programs the batch runs (the scanner,
// an extractor of a kind it converts, the target's packer, MOVE) is never
// converted, even as a self-extractor with YES EXECUTABLES: the batch
// would move it aside, extract or delete it while the lines of the
// archives after it still run it. It is known by the path the batch names
// it by; a copy elsewhere, or a program this drop does not run, is an
// archive like any other.
TEST(DropPrograms, AProgramTheBatchRunsIsNeverConverted) {
  // A self-extracting ARJ archive DOS can run: a loadable .EXE with ARJ's
  // mark among its first bytes.
  std::string sfx = test::DosExe();
  sfx.replace(28, 4, "RJSX");
  const std::string tools = test::MakeTemporaryDirectory("vorlanx-tools");
  std::ofstream(tools + "/MOVE.COM", std::ios::binary) << "\xC3";  // RET
  struct Case {
    const char* what;
    std::string dropped;
    bool converted;
    bool lha_listed = true;  // LHA on the conversion list
  };
  const Case cases[] = {
      {"the scanner", "C:\\TBAV\\TBSCAN.EXE", false},
      {"the extractor of a kind on the list", "C:\\ARC\\LHA.EXE", false},
      {"the target's packer", "C:\\ARC\\ARJ.EXE", false},
      {"the extractor of another kind", "C:\\ARC\\PKUNZIP.EXE", false},
      {"a program found later on the path", "C:\\BIN\\LHA.EXE", true},
      {"a copy of the scanner", "C:\\IN\\TBSCAN.EXE", true},
      {"an extractor of a kind not on the list", "C:\\ARC\\LHA.EXE", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform plat;
    plat.SetDosPrograms("C:\\ARC;C:\\BIN", tools);
    for (const char* program : {"TBAV/TBSCAN.EXE", "ARC/LHA.EXE", "ARC/ARJ.EXE", "ARC/PKUNZIP.EXE",
                                "BIN/LHA.EXE", "IN/TBSCAN.EXE"}) {
      plat.WriteFile(program, sfx);
    }
    vorlanx::Run run{plat};
    Prepare(run);
    if (!c.lha_listed) run.settings.conversion_list[4] = NOT_AN_ARCHIVE;
    run.settings.take_executables = true;
    run.settings.scan = true;
    run.settings.scanner_program = "C:\\TBAV\\TBSCAN.EXE";

    const DropResult result = HandleDrop(run, {c.dropped});

    ASSERT_EQ(1U, plat.decisions.size());
    EXPECT_EQ(c.converted ? Decision::kConvert : Decision::kProgramOfTheBatch,
              plat.decisions[0].decision);
    EXPECT_EQ(c.converted ? 1U : 0U, result.archives);
    const bool told = std::any_of(plat.messages.begin(), plat.messages.end(), [](const Message& m) {
      return m.text.find(": it is a program the batch runs") != std::string::npos;
    });
    EXPECT_EQ(!c.converted, told);
  }
  fs::remove_all(tools);
}

// The hint of a kind nothing extracts names the table's kinds without an
// extraction, as the command line's summary shows it.
TEST(DropDecisions, CannotExtractHintNamesTheKinds) {
  EXPECT_STREQ("a kind the batch cannot extract (HA, RAR)", NameOf(Decision::kCannotExtract).hint);
}

// Deciding only decides: the file's number is the next one, nothing goes
// into the batch or the batch in progress, and a second decision of the
// same file is the same. The first filter a file fails decides, in the
// order of the pipeline, also when it fails a later one too.
TEST_F(DropTest, DecideWritesNothingAndTheFirstFailedFilterDecides) {
  ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
  run.batch.archives = 4;
  run.batch.number = 4;  // and their folders numbered 1 to 4
  TakeFile(run.file, "C:\\IN\\DEMO.ZIP");
  const FileDecision first = Decide(run);
  TakeFile(run.file, "C:\\IN\\DEMO.ZIP");
  const FileDecision again = Decide(run);
  EXPECT_EQ("convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP", DecisionLine(first));
  EXPECT_EQ(5U, first.archive);
  EXPECT_EQ("C:\\IN\\DEMO.ARJ", first.new_archive);
  EXPECT_EQ(DecisionLine(first), DecisionLine(again));
  EXPECT_EQ(first.archive, again.archive);
  EXPECT_EQ("", Batch());
  EXPECT_EQ(4U, run.batch.archives);
  EXPECT_FALSE(run.batch.new_archives.Contains("C:\\IN\\DEMO.ARJ"));
  EXPECT_EQ("", Log());
  // Writing follows the decision: the lines of archive 5.
  TakeFile(run.file, "C:\\IN\\DEMO.ZIP");
  EXPECT_EQ(5U, ConvertFile(run).archive);
  EXPECT_EQ(5U, run.batch.archives);
  EXPECT_NE(std::string::npos, Batch().find("MD \\QUIBTMP\\5"));

  const struct {
    const char* what;
    const char* path;
    std::string bytes;
    Decision decision;
  } cases[] = {
      {"executable, not on the list", "C:\\IN\\OLD.EXE",
       std::string("PK\x03\x04\x0A\x00", 6) + std::string(30, '\0'),
       Decision::kNotOnConversionList},
      {"executable, nothing extracts it", "C:\\IN\\HA.EXE",
       std::string("HA\x01\x00\x21\x11\x00\x00\x00", 9) + std::string(30, '\0'),
       Decision::kCannotExtract},
      {"stamped, without extension", "C:\\IN\\SIGNED", test::ArjStart(0x40), Decision::kStamped},
      {"without extension, its new archive taken", "C:\\IN\\DEMO", test::Zip2(),
       Decision::kNoExtension},
  };
  run.settings.conversion_list[1] = NOT_AN_ARCHIVE;  // PKZIP1 off the list
  plat.WriteFile("IN/DEMO.ARJ", "earlier");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string host = std::string(c.path).substr(3);
    std::replace(host.begin(), host.end(), '\\', '/');
    plat.WriteFile(host, c.bytes);
    TakeFile(run.file, c.path);
    EXPECT_EQ(NameOf(c.decision).word, std::string(NameOf(Decide(run).decision).word));
  }
}

// A converted file's decision tells its number in the batch and the archive
// its lines make.
TEST_F(DropTest, ConversionDecisionsNameTheirArchive) {
  plat.WriteFile("IN/B.LZH", "lzh by its name");
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP", "C:\\IN\\B.LZH"}).written);
  ASSERT_EQ(2U, plat.decisions.size());
  EXPECT_EQ(1U, plat.decisions[0].archive);
  EXPECT_EQ("C:\\IN\\DEMO.ARJ", plat.decisions[0].new_archive);
  EXPECT_EQ(2U, plat.decisions[1].archive);
  EXPECT_EQ("C:\\IN\\B.ARJ", plat.decisions[1].new_archive);
}

// What keeps the identification from reading a file is shown once per file,
// in the order of the drop. A file shorter than the 20-byte header read is
// no archive and no problem: it is skipped without a message.
TEST_F(DropTest, IdentificationProblemsAreShown) {
  plat.WriteFile("IN/FILE_ID.DIZ", "");
  plat.WriteFile("IN/ONE.TXT", "x");
  plat.WriteFile("IN/SHORT.ZIP", std::string("PK\x03\x04\x14", 5));
  plat.WriteFile("IN/NINETEEN.ZIP", test::Zip2().substr(0, 19));
  EXPECT_TRUE(Drop({"C:\\IN\\GONE.ZIP", "C:\\IN\\FILE_ID.DIZ", "C:\\IN\\ONE.TXT",
                    "C:\\IN\\SHORT.ZIP", "C:\\IN\\NINETEEN.ZIP", "C:\\IN\\DEMO.ZIP"})
                  .written);
  EXPECT_EQ((std::vector<Message>{{"Error", "Could not open C:\\IN\\GONE.ZIP", Severity::kError}}),
            plat.messages);
  std::vector<std::string> lines;
  for (const FileDecision& d : plat.decisions) lines.push_back(DecisionLine(d));
  EXPECT_EQ((std::vector<std::string>{
                "skip cannot-open C:\\IN\\GONE.ZIP",
                "skip not-an-archive C:\\IN\\FILE_ID.DIZ",
                "skip not-an-archive C:\\IN\\ONE.TXT",
                "skip not-an-archive C:\\IN\\SHORT.ZIP",
                "skip not-an-archive C:\\IN\\NINETEEN.ZIP",
                "convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP",
            }),
            lines);
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
}

// A read that really fails is still told, with the words it always had.
TEST(DropIdentification, AReadThatFailsIsShown) {
  class NoReads : public test::TestPlatform {
   public:
    std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
      struct Failing : test::ForwardingFile {
        using ForwardingFile::ForwardingFile;
        std::size_t Read(void*, std::size_t) override { return 0; }
      };
      auto f = TestPlatform::Open(path, mode);
      if (!f || mode != "rb") return f;
      return std::make_unique<Failing>(std::move(f));
    }
  };
  NoReads plat;
  vorlanx::Run run{plat};
  plat.WriteFile("IN/BAD.ZIP", test::Zip2());
  TakeFile(run.file, "C:\\IN\\BAD.ZIP");
  EXPECT_EQ(Decision::kNotAnArchive, Decide(run).decision);
  EXPECT_EQ((std::vector<Message>{{"Error", "Could not perform Fread() function on C:\\IN\\BAD.ZIP",
                                   Severity::kError}}),
            plat.messages);
}

// A drop whose only file is no archive writes the header, but a batch with
// nothing to do is not started, and the work folders made for it go.
TEST_F(DropTest, NoArchiveGivesTheHeaderAloneAndStartsNothing) {
  plat.WriteFile("IN/NOTES.TXT", "some lines of plain text, no archive");
  const DropResult result = Drop({"C:\\IN\\NOTES.TXT"});
  EXPECT_TRUE(result.written);
  EXPECT_EQ(0U, result.archives);
  EXPECT_EQ(BatchStart::Outcome::kNotStarted, result.start.outcome);
  EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
  EXPECT_EQ(0, plat.starts);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX")));
  EXPECT_EQ(-1, plat.LockDescriptor());
}

// A drop stopped after its first file (as a closed window stops it): no
// file after it is taken up, the batch file is left empty rather than
// holding part of the drop, nothing starts, the work folders it made go and
// the lock is given up.
TEST_F(DropTest, StoppedDropWritesNoBatchAndStartsNothing) {
  class StoppingPlatform : public test::TestPlatform {
   public:
    void ReportDecision(const FileDecision& decision) override {
      TestPlatform::ReportDecision(decision);
      if (stop) *stop = true;
    }
    std::atomic<bool>* stop = nullptr;
  } stopping;
  vorlanx::Run on{stopping};
  Prepare(on);
  stopping.stop = &on.stop_drop;
  stopping.WriteFile("IN/A.ZIP", test::Zip2());
  stopping.WriteFile("IN/B.ZIP", test::Zip2());
  const DropResult result = HandleDrop(on, {"C:\\IN\\A.ZIP", "C:\\IN\\B.ZIP"});
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.written);
  ASSERT_EQ(1u, stopping.decisions.size());
  EXPECT_EQ(Decision::kConvert, stopping.decisions[0].decision);
  EXPECT_EQ(0, stopping.starts);
  EXPECT_EQ(0u, stopping.ReadFile("THEBATCH.BAT").size());
  EXPECT_FALSE(fs::exists(stopping.Host("QUIBTMP")));
  EXPECT_EQ(-1, stopping.LockDescriptor());
  EXPECT_TRUE(stopping.messages.empty());
  EXPECT_EQ(test::Zip2(), stopping.ReadFile("IN/A.ZIP"));
}

// PKZIP2 to PKZIP2 with skip_maximum_compression: only a flag low byte of 2
// (deflated with maximum compression) is skipped.
TEST_F(DropTest, MaximumCompressionShortcut) {
  struct Case {
    std::string bytes;
    ArchiveKind target;
    bool converted;
  };
  const Case cases[] = {
      {test::Zip2(2), PKZIP2, false},
      {test::Zip2(0), PKZIP2, true},
      {test::Zip2(3), PKZIP2, true},                      // the same, encrypted
      {test::Zip2(2), ARJ, true},                         // another target: no shortcut
      {std::string("PK\x03\x04\x14", 5), PKZIP2, false},  // too short for any header: no archive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Visible(c.bytes.substr(0, 7)) + " to " + std::to_string(c.target));
    plat.WriteFile("IN/DEMO.ZIP", c.bytes);
    run.settings.target = c.target;
    run.settings.skip_maximum_compression = true;
    EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
    EXPECT_EQ(c.converted, Batch() != BatchOf({}));
  }
}

// Nothing can convert a kind without an extraction command, nor anything
// while the target has no creation command: such files get no line at all,
// above all no delete line, and no log line.
TEST_F(DropTest, UnconvertibleFilesAreSkippedWhole) {
  plat.WriteFile("IN/X.DAT",
                 std::string("HA\x02\x00\x21\x11\x00\x00\x00", 9) + std::string(30, '\0'));
  ASSERT_EQ(HA, IdentifyArchive(plat, "C:\\IN\\X.DAT").kind);
  EXPECT_TRUE(Drop({"C:\\IN\\X.DAT"}).written);  // HA, on the list
  EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
  for (ArchiveKind target : {ArchiveKind{NO_TARGET}, ArchiveKind{RAR}}) {
    run.settings.target = target;
    EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
    EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
  }
  EXPECT_EQ("", Log());
  EXPECT_TRUE(plat.messages.empty());
}

// A stamped archive is skipped unless break_stamps is on; a stamped ZIP
// archive is noted in the log either way, an ARJ envelope is not.
TEST_F(DropTest, StampedArchiveNeedsBreakStamps) {
  // A real ZIP archive, stamped by its first central directory header's
  // internal attributes (above 2, with external attributes).
  const std::string unstamped = test::ReadSample("DEFAULT.ZIP");
  const std::size_t central = unstamped.find("PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  std::string stamped_zip = unstamped;
  stamped_zip.replace(central + kZipCentralInternalAt, 2, std::string("\x03\x00", 2));

  struct Case {
    const char* what;
    std::string name;  // under C:\IN
    std::string bytes;
    bool break_stamps;
    std::vector<std::string> lines;  // after the header
    std::vector<std::string> log;    // log messages
  };
  const std::vector<std::string> zip_lines = ZipToArj(1, "C:\\IN\\STAMPED.ZIP", "C:\\IN\\STAMPED");
  const std::vector<std::string> arj_lines =
      ToArj(1, "ARJ.EXE x -y -jg+", "C:\\IN\\STAMPED.ARJ", "C:\\IN\\STAMPED");
  const std::vector<std::string> converted = {"Uncompressing C:\\IN\\STAMPED",
                                              "Creating New Archive C:\\IN\\STAMPED "};
  const Case cases[] = {
      {"unstamped ZIP", "STAMPED.ZIP", unstamped, false, zip_lines, converted},
      {"stamped ZIP kept",
       "STAMPED.ZIP",
       stamped_zip,
       false,
       {},
       {"C:\\IN\\STAMPED is -AV Stamped"}},
      {"stamped ZIP broken", "STAMPED.ZIP", stamped_zip, true, zip_lines,
       Concat({"C:\\IN\\STAMPED is -AV Stamped"}, converted)},
      {"ARJ envelope kept", "STAMPED.ARJ", test::ArjStart(0x40), false, {}, {}},
      {"ARJ envelope broken", "STAMPED.ARJ", test::ArjStart(0x40), true, arj_lines, converted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLogBanner(run);
    plat.WriteFile("IN/" + c.name, c.bytes);
    run.settings.break_stamps = c.break_stamps;
    EXPECT_TRUE(Drop({"C:\\IN\\" + c.name}).written);
    EXPECT_TRUE(SameBytes(BatchOf(c.lines), Batch()));
    EXPECT_TRUE(SameBytes(LogLines(c.log), Log()));
    EXPECT_TRUE(plat.messages.empty());
  }
}

// The path's case: the base keeps it, the path is upper-cased; a '%' is
// doubled in the batch and shown as it is in the log.
TEST_F(DropTest, CaseAndPercentInPaths) {
  plat.WriteFile("pc/100%.zip", test::Zip2());
  EXPECT_TRUE(Drop({plat.Host("pc/100%.zip")}).written);
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\PC\\100%%.ZIP", "C:\\pc\\100%%")), Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\pc\\100%", "Creating New Archive C:\\pc\\100% "}), Log()));
  EXPECT_EQ("C:\\PC\\100%.ZIP", run.file.path);
  EXPECT_EQ("C:\\pc\\100%", run.file.base);
}

// A pipe or device is no archive to open: reading it could wait forever.
TEST_F(DropTest, PipeIsNotOpened) {
  ASSERT_EQ(0, ::mkfifo(plat.Host("IN/PIPE.ZIP").c_str(), 0600));
  EXPECT_TRUE(Drop({"C:\\IN\\PIPE.ZIP", "C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
  EXPECT_EQ((std::vector<Message>{{"Error", "Could not open C:\\IN\\PIPE.ZIP", Severity::kError}}),
            plat.messages);
}

// The batch file cannot even be opened for its lock (a directory stands in
// its place): the drop is refused with the fatal pair, which names the file
// and why, before anything is written, tidied or started.
TEST_F(DropTest, LockThatCannotBeOpenedRefusesTheDrop) {
  fs::create_directory(plat.Host("THEBATCH.BAT"));
  fs::create_directory(plat.Host("QUIBTMP"));
  const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
  EXPECT_FALSE(result.written);
  const std::string why = std::string(kCannotOpenBatch) + " C:\\THEBATCH.BAT: Is a directory";
  EXPECT_EQ((std::vector<Message>{
                {"Aborting Vorlanx", why, Severity::kFatal},
                {"Error", why, Severity::kError},
            }),
            plat.messages);
  EXPECT_EQ(0, plat.starts);
  EXPECT_TRUE(fs::is_empty(plat.Host("THEBATCH.BAT")));
  EXPECT_TRUE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_EQ("", Log());
}

// The lock is taken but the batch cannot be created: the same fatal pair,
// no start, and the lock given up again. An earlier batch is emptied, or,
// when it cannot even be emptied, removed: DOS never runs a batch of
// another drop in its place. The log has no line of the drop.
TEST(DropBatch, BatchThatCannotBeCreatedAbandonsTheDrop) {
  class NoBatchPlatform : public test::TestPlatform {
   public:
    std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
      if (path == kBatchFile && (mode == "w+" || (mode == "w" && !emptied))) return nullptr;
      return TestPlatform::Open(path, mode);
    }
    bool emptied = true;  // "w" still opens the batch
  };
  for (const bool emptied : {true, false}) {
    SCOPED_TRACE(emptied ? "emptied" : "removed");
    NoBatchPlatform plat;
    plat.emptied = emptied;
    vorlanx::Run run{plat};
    Prepare(run);
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    plat.WriteFile("THEBATCH.BAT", "the batch of an earlier drop");
    const std::string log = plat.ReadFile("VORLANX.LOG");

    EXPECT_FALSE(HandleDrop(run, {"C:\\IN\\DEMO.ZIP"}).written);
    EXPECT_EQ((std::vector<Message>{
                  {"Aborting Vorlanx", kCannotOpenBatch, Severity::kFatal},
                  {"Error", kCannotOpenBatch, Severity::kError},
              }),
              plat.messages);
    EXPECT_EQ(0, plat.starts);
    EXPECT_EQ(emptied, fs::exists(plat.Host("THEBATCH.BAT")));
    EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT"));
    EXPECT_EQ(log, plat.ReadFile("VORLANX.LOG"));
    EXPECT_EQ(-1, plat.LockDescriptor());
  }
}

// What the start answered: a failure is shown once, under "ERROR", with the
// platform's reason; a batch that is started or only written shows nothing.
// The batch is written in every case.
TEST_F(DropTest, StartOutcomes) {
  struct Case {
    BatchStart::Outcome outcome;
    const char* error;  // the platform's reason
    bool shown;         // whether it reaches the user
  };
  const Case cases[] = {
      {BatchStart::Outcome::kStarted, "", false},
      {BatchStart::Outcome::kNotStarted, "", false},
      {BatchStart::Outcome::kFailed, "why", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    plat.messages.clear();
    plat.starts = 0;
    plat.start_result = {c.outcome, c.error};
    const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
    EXPECT_TRUE(result.written);
    EXPECT_EQ(c.outcome, result.start.outcome);
    EXPECT_EQ(c.error, result.start.error);
    EXPECT_EQ(1, plat.starts);
    std::vector<Message> shown;
    if (c.shown) shown.push_back({"ERROR", c.error, Severity::kError});
    EXPECT_EQ(shown, plat.messages);
    EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
    EXPECT_EQ(-1, plat.LockDescriptor());
  }
}

// The drop makes the batch's own work folders before the batch starts, so
// that no line of the batch can run in the wrong folder, and leaves each
// archive's folders to the batch's MD lines: none of them is there at the
// start (what a stopped batch extracted is gone), while files kept in
// ERROR stay. The batch and the log are whole on the drive by then.
TEST(DropWorkDirectories, WhatTheBatchFindsAtItsStart) {
  // Sees which work folders are there when the batch is started, and what
  // the batch and the log hold then.
  class WatchingPlatform : public test::TestPlatform {
   public:
    BatchStart StartBatch() override {
      there_at_start.clear();
      for (const char* dir : {"QUIBTMP", "QUIBTMP/1", "QUIBTMP/2", "QUIBTMP/7", "VORLANX",
                              "VORLANX/ERROR", "VORLANX/VIRUS", "VORLANX/1", "VORLANX/2"}) {
        if (fs::is_directory(fs::symlink_status(Host(dir)))) there_at_start.push_back(dir);
      }
      batch_at_start = ReadFile("THEBATCH.BAT");
      log_at_start = ReadFile("VORLANX.LOG");
      return TestPlatform::StartBatch();
    }
    std::vector<std::string> there_at_start;
    std::string batch_at_start;
    std::string log_at_start;
  };
  WatchingPlatform plat;
  vorlanx::Run run{plat};
  Prepare(run);
  const std::string banner = plat.ReadFile("VORLANX.LOG");
  plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  plat.WriteFile("QUIBTMP/7/README.TXT", "extracted by a stopped batch");
  plat.WriteFile("VORLANX/ERROR/OLD.ZIP", test::Zip2());
  const std::vector<std::string> own = {"QUIBTMP", "VORLANX", "VORLANX/ERROR", "VORLANX/VIRUS"};

  for (const bool delete_originals : {true, false}) {
    SCOPED_TRACE(delete_originals ? "originals deleted" : "originals kept");
    run.settings.delete_originals = delete_originals;
    EXPECT_TRUE(HandleDrop(run, {"C:\\IN\\DEMO.ZIP", "C:\\IN\\B.ZIP"}).written);
    EXPECT_EQ(own, plat.there_at_start);
    EXPECT_TRUE(fs::exists(plat.Host("VORLANX/ERROR/OLD.ZIP")));
    EXPECT_TRUE(SameBytes(plat.ReadFile("THEBATCH.BAT"), plat.batch_at_start));
    EXPECT_NE(std::string::npos, plat.batch_at_start.find("\r\nRD \\QUIBTMP\\2"));
    EXPECT_TRUE(SameBytes(
        banner + LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO ",
                           "Uncompressing C:\\IN\\B", "Creating New Archive C:\\IN\\B "}),
        plat.log_at_start));
    WriteLogBanner(run);  // the second drop's log begins anew
  }
}

// While another batch holds the lock, a drop writes and removes nothing.
TEST_F(DropTest, RefusedWhileABatchRuns) {
  plat.WriteFile("THEBATCH.BAT", "the running batch");
  fs::create_directories(plat.Host("QUIBTMP"));
  // The running batch's runner holds the lock on the batch file.
  const int runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_EQ("the running batch", Batch());
  EXPECT_TRUE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_EQ(
      (std::vector<Message>{
          {"Error", "A conversion batch is still running; drop the files again when it has ended",
           Severity::kError}}),
      plat.messages);
  EXPECT_EQ(0, plat.starts);
  EXPECT_TRUE(plat.BatchRunning());
  ::close(runner);
  EXPECT_FALSE(plat.BatchRunning());
}

// An original held aside by a batch that was stopped is the only copy of
// that archive: the next drop is refused, naming every held file, before
// anything is written or removed. Once it is moved back the drop goes
// through, and what the stopped batch extracted is removed first.
TEST_F(DropTest, RefusedWhileAnOriginalIsHeld) {
  plat.WriteFile("THEBATCH.BAT", "the stopped batch");
  plat.WriteFile("VORLANX/1/DEMO.ZIP", test::Zip2(9));  // the only copy
  plat.WriteFile("VORLANX/3/OLD.ARJ", "another");
  plat.WriteFile("QUIBTMP/1/README.TXT", "extracted");
  fs::create_directories(plat.Host("VORLANX/2"));

  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  ASSERT_EQ(1U, plat.messages.size());
  EXPECT_EQ("Error", plat.messages[0].title);
  EXPECT_EQ(Severity::kError, plat.messages[0].severity);
  const std::string& text = plat.messages[0].text;
  EXPECT_NE(std::string::npos,
            text.find("These files are the only copies of their originals: "
                      "C:\\VORLANX\\1\\DEMO.ZIP, C:\\VORLANX\\3\\OLD.ARJ. Move each back"))
      << text;
  EXPECT_EQ("the stopped batch", Batch());
  EXPECT_EQ(test::Zip2(9), plat.ReadFile("VORLANX/1/DEMO.ZIP"));
  EXPECT_EQ("extracted", plat.ReadFile("QUIBTMP/1/README.TXT"));
  EXPECT_EQ(0, plat.starts);
  EXPECT_EQ(-1, plat.LockDescriptor());

  // Moved back: the drop goes through.
  fs::rename(plat.Host("VORLANX/1/DEMO.ZIP"), plat.Host("IN/DEMO.ZIP"));
  fs::rename(plat.Host("VORLANX/3/OLD.ARJ"), plat.Host("IN/OLD.ARJ"));
  plat.messages.clear();
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP/1")));  // the batch makes it for its archive 1
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX/1")));
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX/2")));
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX/3")));
  EXPECT_EQ(1, plat.starts);
}

// Files in the work folders are refused with the reason, in any case of
// their letters: the batch extracts, moves and deletes files there. Names
// that only begin like a work folder are not.
TEST_F(DropTest, FilesInWorkFoldersAreRefused) {
  plat.WriteFile("VORLANX/ERROR/OLD.ZIP", test::Zip2());
  plat.WriteFile("quibtmp/A.ZIP", test::Zip2());
  plat.WriteFile("VORLANXX/B.ZIP", test::Zip2());
  EXPECT_TRUE(Drop({plat.Host("VORLANX/ERROR/OLD.ZIP"), plat.Host("quibtmp/A.ZIP"),
                    plat.Host("VORLANXX/B.ZIP")})
                  .written);
  const std::string why =
      ": it lies in a work folder of Vorlanx (C:\\QUIBTMP or C:\\VORLANX); move it out first";
  EXPECT_EQ(
      (std::vector<Message>{
          {"ERROR", "Could not use " + plat.Host("VORLANX/ERROR/OLD.ZIP") + why, Severity::kError},
          {"ERROR", "Could not use " + plat.Host("quibtmp/A.ZIP") + why, Severity::kError},
      }),
      plat.messages);
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\VORLANXX\\B.ZIP", "C:\\VORLANXX\\B")), Batch()));
}

// A drive that fills up: the batch file takes `room` more bytes, then a
// write stops short (what fits is written) and fails. Buffered, a write
// only holds its bytes, and the flush that hands them to the file fails
// instead, as the C library's does.
class FillingPlatform : public test::TestPlatform {
 public:
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    auto f = TestPlatform::Open(path, mode);
    if (!f || path != kBatchFile) return f;
    return std::make_unique<FillingFile>(std::move(f), *this);
  }
  std::size_t room = SIZE_MAX;
  bool buffered = false;

 private:
  class FillingFile : public test::ForwardingFile {
   public:
    FillingFile(std::unique_ptr<File> inner, FillingPlatform& drive)
        : ForwardingFile(std::move(inner)), drive_(drive) {}
    bool Write(const void* buf, std::size_t n) override {
      if (drive_.buffered) {
        held_.append(static_cast<const char*>(buf), n);
        return true;
      }
      return WhatFits(buf, n);
    }
    bool Flush() override {
      const std::string held = std::move(held_);
      held_.clear();
      return WhatFits(held.data(), held.size()) && ForwardingFile::Flush();
    }

   private:
    bool WhatFits(const void* buf, std::size_t n) {
      const std::size_t fits = std::min(n, drive_.room);
      if (fits > 0 && !ForwardingFile::Write(buf, fits)) return false;
      drive_.room -= fits;
      return fits == n;
    }
    FillingPlatform& drive_;
    std::string held_;  // written, not yet flushed
  };
};

// A batch cut short by a full drive could end anywhere, after an original
// was held aside and before its new archive is made: it is emptied and
// never started, with one message, and the drop counts as not written,
// also when only the flush at the drop's end finds the drive full. A
// header cut short is a batch that cannot be made: it is emptied too. A
// batch that just fits is started as usual.
TEST(DropBatch, BatchCutShortIsEmptiedAndNotStarted) {
  const std::string header = DosLines(test::BatchHeaderLines());
  const std::string whole = BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO"));
  struct Case {
    const char* what;
    std::size_t room;
    std::vector<Message> shown;  // none: written and started
  };
  const std::vector<Message> not_whole = {{"Error", kBatchNotWhole, Severity::kError}};
  const Case cases[] = {
      {"cut in the header",
       header.size() - 1,
       {{"Aborting Vorlanx", kCannotOpenBatch, Severity::kFatal},
        {"Error", kCannotOpenBatch, Severity::kError}}},
      {"cut in the extraction line", header.size() + 30, not_whole},
      {"cut by its last byte", whole.size() - 1, not_whole},
      {"just fits", whole.size(), {}},
  };
  for (const Case& c : cases) {
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (buffered ? ", buffered" : ""));
      FillingPlatform plat;
      vorlanx::Run run{plat};
      Prepare(run);
      plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
      plat.room = c.room;
      plat.buffered = buffered;
      const DropResult result = HandleDrop(run, {"C:\\IN\\DEMO.ZIP"});
      EXPECT_EQ(c.shown, plat.messages);
      EXPECT_EQ(c.shown.empty(), result.written);
      EXPECT_EQ(c.shown.empty() ? 1 : 0, plat.starts);
      EXPECT_TRUE(fs::is_regular_file(plat.Host("THEBATCH.BAT")));
      EXPECT_TRUE(SameBytes(c.shown.empty() ? whole : "", plat.ReadFile("THEBATCH.BAT")));
      EXPECT_EQ(-1, plat.LockDescriptor());
    }
  }
}

// A group of ERROR that cannot be used (a file or a link in its place)
// gives way to ERROR itself: the batch moves its failures there and makes
// no group, and what is in the way is left alone. Nothing leaves drive C:.
TEST_F(DropTest, AGroupOfErrorInTheWayGivesWayToErrorItself) {
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    plat.WriteFile("THEBATCH.BAT", "");
    fs::create_directories(plat.Host("VORLANX/ERROR"));
    fs::remove_all(plat.Host("VORLANX/ERROR/0"));
    if (link) {
      fs::create_directory_symlink(outside, plat.Host("VORLANX/ERROR/0"));
    } else {
      plat.WriteFile("VORLANX/ERROR/0", "in the way");
    }
    ASSERT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
    const std::string batch = Batch();
    EXPECT_NE(std::string::npos, batch.find("MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR\r\n"))
        << test::Visible(batch);
    EXPECT_EQ(std::string::npos, batch.find("ERROR\\0")) << test::Visible(batch);
    EXPECT_EQ(link, fs::is_symlink(plat.Host("VORLANX/ERROR/0")));
    EXPECT_EQ(!link, fs::is_regular_file(plat.Host("VORLANX/ERROR/0")));
  }
  fs::remove_all(outside);
}

// A work folder that is no folder the batch can work in: one of the
// batch's own refuses the drop before anything is written (an earlier
// batch stays as it was). An archive's folders are the batch's to make:
// anything of a number's name that the drop's tidy-up leaves in \QUIBTMP
// or \VORLANX (a file, a link) costs that number: the archive takes the
// next one, without a message; other names are in nobody's way. What is
// in the way is left alone.
TEST_F(DropTest, WorkFoldersInTheWay) {
  HostFolder outside;
  const std::string why =
      " cannot be used: a file of that name is in the way. Remove or rename what is in the way, "
      "then drop the files again.";
  struct Case {
    const char* blocker;  // what is in the way, a file or a link to a folder
    bool link;
    bool delete_originals;
    std::string shown;  // the message; "" for none
    bool refused;       // the whole drop
    std::vector<std::string> lines;
  };
  // Kept in place, a failure marks itself with its holding folder: that
  // number is passed over as well.
  const std::vector<std::string> kept_in_place = DemoZipToArjKeptInPlace(2);
  // The archive in the folders of the number after the one in the way.
  const std::vector<std::string> second = ZipToArj(2, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO");
  const Case cases[] = {
      {"QUIBTMP", false, true, "The work folder C:\\QUIBTMP" + why, true, {}},
      {"VORLANX/ERROR", false, true, "The work folder C:\\VORLANX\\ERROR" + why, true, {}},
      {"QUIBTMP",
       true,
       true,
       "The work folder C:\\QUIBTMP cannot be used: it is a symbolic link, not a folder. Remove "
       "or rename what is in the way, then drop the files again.",
       true,
       {}},
      {"QUIBTMP/1", false, true, "", false, second},
      {"VORLANX/1", false, true, "", false, second},
      {"VORLANX/1", false, false, "", false, kept_in_place},
      {"QUIBTMP/1", true, true, "", false, second},
      {"VORLANX/1", true, true, "", false, second},
      {"QUIBTMP/1A", false, true, "", false, ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.blocker) + (c.link ? " a link" : " a file") +
                 (c.delete_originals ? "" : ", originals kept"));
    for (const char* dir : {"QUIBTMP", "VORLANX"}) fs::remove_all(plat.Host(dir));
    plat.messages.clear();
    plat.starts = 0;
    plat.WriteFile("THEBATCH.BAT", "the earlier batch");
    fs::create_directories(fs::path(plat.Host(c.blocker)).parent_path());
    if (c.link) {
      fs::create_directory_symlink(outside.path, plat.Host(c.blocker));
    } else {
      plat.WriteFile(c.blocker, "in the way");
    }
    run.settings.delete_originals = c.delete_originals;
    EXPECT_EQ(!c.refused, Drop({"C:\\IN\\DEMO.ZIP"}).written);
    std::vector<Message> shown;
    if (!c.shown.empty()) shown.push_back({"Error", c.shown, Severity::kError});
    EXPECT_EQ(shown, plat.messages);
    EXPECT_TRUE(SameBytes(c.refused ? "the earlier batch" : BatchOf(c.lines), Batch()));
    // A batch without an archive is not started.
    EXPECT_EQ(c.refused || c.lines.empty() ? 0 : 1, plat.starts);
    EXPECT_EQ(-1, plat.LockDescriptor());
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(plat.Host(c.blocker)));
    } else {
      EXPECT_EQ("in the way", plat.ReadFile(c.blocker));
    }
  }
  EXPECT_TRUE(fs::is_empty(outside.path));
}

// Names in the way of several numbers cost those numbers only: every
// archive of the drop goes into the batch in the folders of the next free
// number, which its decision names, and nothing is said of them.
TEST_F(DropTest, NamesInTheWayCostOnlyTheirNumbers) {
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  plat.WriteFile("QUIBTMP/1", "left by an extractor");
  plat.WriteFile("VORLANX/3", "left as well");
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP", "C:\\IN\\B.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf(Concat(ZipToArj(2, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO"),
                                       ZipToArj(4, "C:\\IN\\B.ZIP", "C:\\IN\\B"))),
                        Batch()));
  EXPECT_EQ(std::vector<Message>{}, plat.messages);
  ASSERT_EQ(2U, plat.decisions.size());
  EXPECT_EQ(2U, plat.decisions[0].archive);
  EXPECT_EQ(4U, plat.decisions[1].archive);
  EXPECT_EQ(2U, run.batch.archives);
  EXPECT_EQ("left by an extractor", plat.ReadFile("QUIBTMP/1"));
  EXPECT_EQ("left as well", plat.ReadFile("VORLANX/3"));
}

// A new archive whose name DOSBox may give another file of its folder as
// that file's short name would be that file for the batch: its "is it
// there" test would pass on it, and the packer write to it. The archive
// is skipped, with the file named; a short name of another extension
// stands in nobody's way.
TEST_F(DropTest, NewArchiveThatDosBoxMayTakeForAnother) {
  struct Case {
    const char* what;
    std::string other;  // beside the dropped C:\IN\LONGNA~1.ZIP
    bool taken;
  };
  const Case cases[] = {
      {"a long name of the new archive's extension", "LONGNAME-notes.arj", true},
      {"blanks in it", "LONGNA ME.ARJ", true},
      {"a long name of another extension", "LONGNAME-notes.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(plat.Host("IN"));
    plat.messages.clear();
    plat.decisions.clear();
    plat.WriteFile("IN/LONGNA~1.ZIP", test::Zip2());
    plat.WriteFile("IN/" + c.other, "the user's");
    Drop({"C:\\IN\\LONGNA~1.ZIP"});
    ASSERT_EQ(1U, plat.decisions.size());
    EXPECT_EQ(c.taken ? Decision::kNewArchiveTaken : Decision::kConvert,
              plat.decisions[0].decision);
    if (c.taken) {
      EXPECT_EQ(
          (std::vector<Message>{
              {"ERROR",
               "Could not convert C:\\IN\\LONGNA~1.ZIP: its new archive C:\\IN\\LONGNA~1.ARJ: "
               "\"LONGNA~1.ARJ\" may be the short name DOSBox gives \"" +
                   c.other +
                   "\" of the same folder, and DOS would then reach that file instead. "
                   "Rename one of them",
               Severity::kError}}),
          plat.messages);
    }
    EXPECT_EQ("the user's", plat.ReadFile("IN/" + c.other));
  }
}

// A work folder that is a link to a folder elsewhere must not have the
// drop's tidy-up remove what lies there: the numbered folders of \QUIBTMP
// with their files, the empty comment file of \VORLANX.
TEST_F(DropTest, LinkedWorkFoldersKeepWhatTheyPointTo) {
  HostFolder extractions;
  HostFolder holdings;
  fs::create_directories(extractions.path + "/1");
  extractions.Write("1/KEEP.TXT", "not the batch's");
  holdings.Write("NOCOMENT.TXT", "not the batch's");
  fs::create_directory_symlink(extractions.path, plat.Host("QUIBTMP"));
  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  fs::remove(plat.Host("QUIBTMP"));
  fs::remove_all(plat.Host("VORLANX"));  // made by the first drop
  fs::create_directory_symlink(holdings.path, plat.Host("VORLANX"));
  EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_EQ("not the batch's", extractions.Read("1/KEEP.TXT"));
  EXPECT_EQ("not the batch's", holdings.Read("NOCOMENT.TXT"));
}

// A file whose new archive would land on an existing file is skipped with
// the reason: the packer would add the file's contents to it (and the
// self-extracting LHA target deletes its .LZH). The dropped file itself
// may be overwritten only while it is held aside. Two files of one drop
// that would make the same new archive: the first is converted.
TEST_F(DropTest, NewArchivesThatWouldLandOnAFile) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // under C:\IN, with their bytes
    std::vector<std::string> dropped;
    ArchiveKind target;
    bool delete_originals;
    std::vector<std::string> made;  // the new archives the batch makes
    std::vector<std::string> shown;
  };
  const std::string in = "C:\\IN\\";
  const std::string pk1 = std::string("PK\x03\x04\x0A\x00", 6) + std::string(24, '\0');
  const auto exists = [&](const std::string& dropped, const std::string& made) {
    return "Could not convert " + in + dropped + ": its new archive " + in + made +
           " exists already: the archiver would add to it. Move it away first";
  };
  const Case cases[] = {
      {"DEMO.ZIP and DEMO.LZH to ARJ",
       {"DEMO.LZH"},
       {"DEMO.ZIP", "DEMO.LZH"},
       ARJ,
       true,
       {in + "DEMO.ARJ"},
       {"Could not convert C:\\IN\\DEMO.LZH: its new archive C:\\IN\\DEMO.ARJ is also made for "
        "another file of this drop"}},
      {"the same file twice",
       {},
       {"DEMO.ZIP", "DEMO.ZIP"},
       ARJ,
       true,
       {in + "DEMO.ARJ"},
       {"Could not convert C:\\IN\\DEMO.ZIP: its new archive C:\\IN\\DEMO.ARJ is also made for "
        "another file of this drop"}},
      {"DEMO.ARJ exists (in any case)",
       {"demo.arj"},
       {"DEMO.ZIP"},
       ARJ,
       true,
       {},
       {exists("DEMO.ZIP", "DEMO.ARJ")}},
      {"PKZIP1 to PKZIP2, the original held aside",
       {},
       {"OLD.ZIP"},
       PKZIP2,
       true,
       {in + "OLD.ZIP"},
       {}},
      {"PKZIP1 to PKZIP2, the original in place",
       {},
       {"OLD.ZIP"},
       PKZIP2,
       false,
       {},
       {exists("OLD.ZIP", "OLD.ZIP")}},
      {"LHASFX with DEMO.LZH there",
       {"DEMO.LZH"},
       {"DEMO.ZIP"},
       LHASFX,
       true,
       {},
       {exists("DEMO.ZIP", "DEMO.LZH")}},
      {"LHASFX with DEMO.EXE there",
       {"DEMO.EXE"},
       {"DEMO.ZIP"},
       LHASFX,
       true,
       {},
       {exists("DEMO.ZIP", "DEMO.EXE")}},
      {"LHASFX", {}, {"DEMO.ZIP"}, LHASFX, true, {in + "DEMO.LZH", in + "DEMO.EXE"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(plat.Host("IN"));
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    plat.WriteFile("IN/OLD.ZIP", pk1);
    for (const std::string& f : c.files) plat.WriteFile("IN/" + f, "another file");
    plat.messages.clear();
    run.settings.target = c.target;
    run.settings.delete_originals = c.delete_originals;
    std::vector<std::string> dropped;
    for (const std::string& d : c.dropped) dropped.push_back(in + d);
    EXPECT_TRUE(Drop(dropped).written);
    const std::vector<std::string> made = run.batch.new_archives.Keys();
    EXPECT_EQ(std::unordered_set<std::string>(c.made.begin(), c.made.end()),
              std::unordered_set<std::string>(made.begin(), made.end()));
    std::vector<Message> shown;
    for (const std::string& text : c.shown) shown.push_back({"ERROR", text, Severity::kError});
    EXPECT_EQ(shown, plat.messages);
    EXPECT_EQ(c.made.empty() ? 0U : 1U, run.batch.archives);
    if (c.made.empty()) {
      EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
    }
    for (const std::string& f : c.files) EXPECT_EQ("another file", plat.ReadFile("IN/" + f));
  }
}

// An archive whose name has no extension is skipped with a message: the
// extractor would read DEMO.ARJ beside it, and the batch would then pack
// that file's contents and delete this one as converted.
TEST_F(DropTest, NameWithoutExtensionIsSkipped) {
  plat.WriteFile("IN/DEMO", test::Zip2());
  plat.WriteFile("IN/DEMO.ARJ", "another archive");
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO"}).written);
  EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
  const std::vector<Message> shown = {
      {"ERROR",
       "Could not convert C:\\IN\\DEMO: its name has no extension, and the extractor would add "
       "one of its own and read another file. Give it its extension first",
       Severity::kError}};
  EXPECT_EQ(shown, plat.messages);
  EXPECT_EQ(test::Zip2(), plat.ReadFile("IN/DEMO"));
  EXPECT_EQ("another archive", plat.ReadFile("IN/DEMO.ARJ"));
}

// Only the file's own name tells an executable or an archive by its
// extension: the folders' names say nothing. A real .EXE is still an
// executable, converted only when asked for.
TEST_F(DropTest, FilesAreJudgedByTheirOwnName) {
  struct Case {
    std::string path;
    bool take_executables;
    bool converted;
  };
  const Case cases[] = {
      {"C:\\OLD.ARC\\DEMO.ZIP", false, true},  // a ZIP archive, not ARC
      {"C:\\X.EXE\\A.ZIP", false, true},       // no executable
      {"C:\\OLD.COM\\A.ZIP", false, true},     // none either
      {"C:\\IN\\SFX.EXE", false, false},       // an executable
      {"C:\\IN\\SFX.EXE", true, true},         // taken when asked for
      {"C:\\IN\\SFX.COM", false, false},       // an executable too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.take_executables ? ", executables taken" : ""));
    std::string relative = c.path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    plat.WriteFile(relative, test::Zip2());
    run.settings.take_executables = c.take_executables;
    EXPECT_TRUE(Drop({c.path}).written);
    const std::string base = c.path.substr(0, c.path.rfind('.'));
    EXPECT_TRUE(SameBytes(
        BatchOf(c.converted ? ZipToArj(1, c.path, base) : std::vector<std::string>{}), Batch()));
    EXPECT_TRUE(plat.messages.empty());
  }
}

// An ARJ self-extractor is judged by the main header of its archive, the
// first after the stub whose CRC-32 holds, not by the stub's own bytes
// where a plain ARJ file has its envelope's position (a common stub has
// its relocation table's offset there): only an envelope found in that
// header keeps the file from being converted.
TEST_F(DropTest, ArjSelfExtractorsAreJudgedByTheirMainHeader) {
  const auto le16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  const auto le32 = [&](std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v & 0xFFFF)) + le16(static_cast<std::uint16_t>(v >> 16));
  };
  // A stub of one full page: "MZ", its sizes, the relocation table's
  // offset 0x40 at 24, and ARJ's mark "RJSX" among its first 100 bytes.
  std::string stub = "MZ" + le16(0) + le16(1) + std::string(18, '\0') + le16(0x40) + "RJSX";
  stub.resize(512, '\x90');
  // A main header: its basic header of 30 bytes holds the envelope's
  // position at its bytes 20 to 23.
  const auto main_header = [&](std::uint32_t envelope) {
    std::string basic = std::string(20, '\x01') + le32(envelope) + std::string(6, '\0');
    const std::uint32_t crc =
        Crc32(reinterpret_cast<const std::uint8_t*>(basic.data()), basic.size());
    return "\x60\xEA" + le16(static_cast<std::uint16_t>(basic.size())) + basic + le32(crc);
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool converted;
  };
  const Case cases[] = {
      {"a stub alone", stub, true},
      {"an archive without an envelope", stub + main_header(0), true},
      {"an archive with an envelope", stub + main_header(0x1234), false},
      {"an envelope at 65536", stub + main_header(0x10000), false},
  };
  run.settings.take_executables = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat.WriteFile("IN/X.EXE", c.bytes);
    EXPECT_TRUE(Drop({"C:\\IN\\X.EXE"}).written);
    EXPECT_EQ(ARJ, run.file.kind);
    EXPECT_TRUE(
        SameBytes(BatchOf(c.converted ? ToArj(1, "ARJ.EXE x -y -jg+", "C:\\IN\\X.EXE", "C:\\IN\\X")
                                      : std::vector<std::string>{}),
                  Batch()));
    EXPECT_TRUE(plat.messages.empty());
  }
}

// Every step that reads a dropped file reads the one file its
// identification opened (or, named by its extension, the first step
// opened): each file is opened once, and closed by the end of the drop.
// The batch and the log are opened once for the drop too.
TEST(DropOpens, EachFileOnceTheBatchAndTheLogOnce) {
  test::CountingPlatform plat;
  vorlanx::Run run{plat};
  Prepare(run);
  plat.WriteFile("IN/DEMO.ZIP", test::Zip2());  // read by all: identification, compression, stamp
  plat.WriteFile("IN/PLAIN.ARJ", test::ArjStart(0));  // named by its extension
  plat.WriteFile("IN/NOTES.TXT", "no archive");
  run.settings.target = PKZIP2;
  run.settings.skip_maximum_compression = true;
  plat.counts = {};
  EXPECT_TRUE(
      HandleDrop(run, {"C:\\IN\\DEMO.ZIP", "C:\\IN\\PLAIN.ARJ", "C:\\IN\\NOTES.TXT"}).written);
  EXPECT_EQ(2U, run.batch.archives);
  std::map<std::string, std::vector<std::string>> modes;  // path -> its opens' modes
  for (std::size_t i = 0; i < plat.counts.paths.size(); ++i) {
    modes[plat.counts.paths[i]].push_back(plat.counts.modes[i]);
  }
  for (const char* file : {"C:\\IN\\DEMO.ZIP", "C:\\IN\\PLAIN.ARJ", "C:\\IN\\NOTES.TXT"}) {
    EXPECT_EQ(std::vector<std::string>{"rb"}, modes[file]) << file;
  }
  EXPECT_EQ(std::vector<std::string>{"w+"}, modes[kBatchFile]);
  EXPECT_EQ(std::vector<std::string>{"at"}, modes["C:\\VORLANX.LOG"]);
  EXPECT_EQ(0, plat.counts.open_now);
}

// A log path refused at the banner is never opened by the drop, not even
// to append nothing: "\QUIBTMP\1" made as a file would stand in the way
// of the batch's first archive.
TEST_F(DropTest, ARefusedLogIsNotMadeByTheDrop) {
  run.settings.log_file = "C:\\QUIBTMP\\1";
  WriteLogBanner(run);
  ASSERT_TRUE(run.log_refused);
  plat.messages.clear();
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP/1")));
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_EQ("", Log());
}

// DOS would run one spelling of the batch file while Vorlanx writes
// another; a link would have the batch written elsewhere, outside drive C:
// too. Either refuses the drop before anything is written, made or locked,
// and leaves the files as they are.
TEST_F(DropTest, BatchFileTwinsAndLinksAreRefused) {
  HostFolder outside;
  const std::string link_why =
      "C:\\THEBATCH.BAT is a symbolic link: Vorlanx writes the batch only as a file of drive C: "
      "itself. Remove the link, then drop the files again.";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string shown;
  };
  const Case cases[] = {
      {"two spellings",
       [&] {
         plat.WriteFile("THEBATCH.BAT", "one");
         plat.WriteFile("thebatch.bat", "another");
       },
       "The root of drive C: holds the batch file under more than one spelling (THEBATCH.BAT, "
       "thebatch.bat): DOS would run one while Vorlanx writes another. Remove all but one, then "
       "drop the files again."},
      {"a link to a file",
       [&] {
         outside.Write("TARGET.BAT", "not the batch");
         fs::create_symlink(outside.path + "/TARGET.BAT", plat.Host("THEBATCH.BAT"));
       },
       link_why},
      {"a dangling link",
       [&] { fs::create_symlink(outside.path + "/NEW.BAT", plat.Host("THEBATCH.BAT")); }, link_why},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"THEBATCH.BAT", "thebatch.bat", "QUIBTMP", "VORLANX"}) {
      fs::remove_all(plat.Host(name));
    }
    plat.messages.clear();
    c.make();
    EXPECT_FALSE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
    EXPECT_EQ((std::vector<Message>{{"Error", c.shown, Severity::kError}}), plat.messages);
    EXPECT_EQ(0, plat.starts);
    EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
    EXPECT_EQ("", Log());
    EXPECT_EQ(-1, plat.LockDescriptor());
    if (fs::exists(plat.Host("thebatch.bat"))) {
      EXPECT_EQ("one", plat.ReadFile("THEBATCH.BAT"));
      EXPECT_EQ("another", plat.ReadFile("thebatch.bat"));
    }
  }
  EXPECT_EQ("not the batch", outside.Read("TARGET.BAT"));
  EXPECT_FALSE(fs::exists(outside.path + "/NEW.BAT"));
}

// With the scan on, the scanner line must name a program DOS can run: a
// line naming nothing, or a program not there, would pass every archive as
// clean. Such a drop is refused before anything is written or made.
TEST_F(DropTest, ScanNeedsAScannerThatRuns) {
  plat.SetDosPrograms("C:\\ARC", "");
  plat.WriteFile("TBAV/TBSCAN.EXE", test::DosExe());
  plat.WriteFile("TBAV/BROKEN.EXE", "no program");
  plat.WriteFile("ARC/F-PROT.EXE", test::DosExe());
  struct Case {
    std::string program;
    bool scan;
    std::string line;  // the scanner line; "": the drop is refused
  };
  const Case cases[] = {
      {"", true, ""},
      {"   ", true, ""},
      {"SCAN FILE", true, ""},  // what "SCAN FILE = X" stores
      {"TBSCAN.EXE ", true, ""},
      {"C:\\TBAV\\BROKEN.EXE", true, ""},
      {"C:\\TBAV\\TBSCAN.EXE", true, "C:\\TBAV\\TBSCAN.EXE  /NOMEM  "},
      {"F-PROT ", true, "C:\\ARC\\F-PROT.EXE   /NOMEM  "},
      {"", false, "-"},  // no scan: no scanner needed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.program + "\"" + (c.scan ? "" : ", scan off"));
    for (const char* dir : {"QUIBTMP", "VORLANX"}) fs::remove_all(plat.Host(dir));
    plat.WriteFile("THEBATCH.BAT", "the earlier batch");
    plat.messages.clear();
    run.settings.scan = c.scan;
    run.settings.scanner = Scanner::kFProt;
    run.settings.scanner_program = c.program;
    run.settings.scanner_switches = " /NOMEM";
    const bool refused = c.line.empty();
    EXPECT_EQ(!refused, Drop({"C:\\IN\\DEMO.ZIP"}).written);
    if (refused) {
      EXPECT_EQ((std::vector<Message>{
                    {"Error",
                     "The virus scan is on, but its scanner \"" + c.program +
                         "\" cannot be found or run. Name it in VORLANX.CFG with a line such as "
                         "\"C:\\TBAV\\TBSCAN.EXE = SCAN FILE\" (after the line that chooses the "
                         "scanner), or turn the scan off. Nothing was written.",
                     Severity::kError}}),
                plat.messages);
      EXPECT_EQ("the earlier batch", Batch());
      EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
      EXPECT_EQ("", Log());
    } else {
      EXPECT_TRUE(plat.messages.empty());
      const std::string batch = Batch();
      EXPECT_EQ(c.scan, batch.find("\r\n" + c.line +
                                   "\r\n@IF ERRORLEVEL == 1 MD C:\\VORLANX\\1"
                                   "\r\n@IF ERRORLEVEL == 1 MOVE "
                                   "C:\\IN\\DEMO.ZIP C:\\VORLANX\\VIRUS\r\n") != std::string::npos)
          << test::Visible(batch);
    }
    EXPECT_EQ(-1, plat.LockDescriptor());
  }
}

// The comment is added only from a file the archivers, running in another
// folder, can read: a full path of drive C: naming an existing file, and
// no name DOS keeps for a device (CON would have the archiver read the
// keyboard), whatever the host holds under it. Any other is said once per
// drop, and its archives are converted without the
// add line; the strip line is written still.
TEST_F(DropTest, CommentFileMustBeAFileOfDriveC) {
  plat.WriteFile("COMMENT", "Converted by Vorlanx");
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  fs::create_directories(plat.Host("NOTES"));
  // Files of the host named as DOS devices: DOS would read the device.
  for (const char* device : {"CON", "AUX.TXT", "IN/com1.txt", "CONS"}) {
    plat.WriteFile(device, "Converted by Vorlanx");
  }
  const auto strip = [](const std::string& base) {
    return "@IF EXIST C:\\VORLANX\\NOCOMENT.TXT ARJ.EXE c " + base + " -zC:\\VORLANX\\NOCOMENT.TXT";
  };
  struct Case {
    std::string file;
    ArchiveKind target;
    bool usable;  // or unused: no message
  };
  const Case cases[] = {
      {"C:\\COMMENT", ARJ, true},  {"\\COMMENT", ARJ, true},         {"c:\\comment", ARJ, true},
      {"C:\\MISSING", ARJ, false}, {"COMMENT", ARJ, false},          {"", ARJ, false},
      {"C:\\NOTES", ARJ, false},   {"C:\\MISSING", LHA, true},       {"C:\\CON", ARJ, false},
      {"\\AUX.TXT", ARJ, false},   {"C:\\IN\\COM1.TXT", ARJ, false}, {"C:\\CONS", ARJ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.file + "\" to " + std::to_string(c.target));
    plat.messages.clear();
    run.settings.target = c.target;
    run.settings.strip_comment = true;
    run.settings.add_comment = true;
    run.settings.comment_file = c.file;
    EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP", "C:\\IN\\B.ZIP"}).written);
    std::vector<Message> shown;
    if (!c.usable) {
      shown.push_back({"Error",
                       "The comment file \"" + c.file +
                           "\" cannot be read as a file of drive C: (it must be a full path such "
                           "as C:\\COMMENT, naming a file that exists, not a device). The "
                           "archives are converted without adding a comment.",
                       Severity::kError});
    }
    EXPECT_EQ(shown, plat.messages);
    if (c.target != ARJ) continue;
    const auto comments = [&](const std::string& base) {
      std::vector<std::string> lines = {strip(base)};
      if (c.usable) {
        // The lines run on the archive's own drive: a path from the root
        // names drive C:.
        const std::string file = c.file.starts_with('\\') ? "C:" + c.file : c.file;
        lines.push_back("@IF EXIST " + file + " ARJ.EXE c " + base + " -z" + file);
      }
      return lines;
    };
    EXPECT_TRUE(SameBytes(
        BatchOf(Concat(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO", comments("C:\\IN\\DEMO")),
                       ZipToArj(2, "C:\\IN\\B.ZIP", "C:\\IN\\B", comments("C:\\IN\\B")))),
        Batch()));
  }
}

TEST(WorkFolders, WhatLiesInThem) {
  struct Case {
    const char* path;
    bool inside;
  };
  const Case cases[] = {
      {"C:\\VORLANX", true},
      {"C:\\VORLANX\\", true},
      {"c:\\vorlanx\\error\\a.zip", true},
      {"\\QUIBTMP\\1\\A.ZIP", true},
      {"C:/QUIBTMP/A.ZIP", true},
      {"C:\\VORLANXX\\A.ZIP", false},
      {"C:\\IN\\QUIBTMP.ZIP", false},
      {"C:\\IN\\VORLANX\\A.ZIP", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.inside, InWorkFolder(c.path)) << c.path;
}

}  // namespace
}  // namespace vorlanx
