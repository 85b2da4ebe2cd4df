// A drop, from the batch lock to the start of the batch: the per-file
// pipeline's filters, the lines each accepted archive gets, and what the
// user is shown.
#include "core/drop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

// The lines of archive n of a batch converted to ARJ, without scanner or
// comments, the original held aside while the new archive is made:
// `extraction` is the program part of its kind's extraction line; the
// paths are as they stand in the batch.
std::vector<std::string> ToArj(unsigned n, const std::string& extraction,
                               const std::string& dos_full, const std::string& dos_base) {
  const std::string k = std::to_string(n);
  const std::string held = "\\VORLANX\\" + k + dos_full.substr(dos_full.rfind('\\'));
  return {
      "MD \\QUIBTMP\\" + k,
      "CD \\QUIBTMP\\" + k,
      extraction + " " + dos_base + "  ",
      "@IF ERRORLEVEL == 1 MOVE " + dos_full + " \\VORLANX\\ERROR",
      "@IF NOT EXIST " + dos_full + " GOTO V" + k,
      "MD \\VORLANX\\" + k,
      "@MOVE " + dos_full + " \\VORLANX\\" + k,
      "ARJ.EXE m -a+ -r+ -y+ -jm " + dos_base + " *.*",
      "@IF ERRORLEVEL == 1 MOVE " + held + " \\VORLANX\\ERROR",
      "@IF NOT EXIST " + held + " GOTO V" + k,
      "@IF EXIST " + held + " DEL " + held,
      ":V" + k,
      "CD \\QUIBTMP",
      "RD \\QUIBTMP\\" + k,
      "RD \\VORLANX\\" + k,
  };
}
std::vector<std::string> ZipToArj(unsigned n, const std::string& dos_full,
                                  const std::string& dos_base) {
  return ToArj(n, "PKUNZIP.EXE -d -o", dos_full, dos_base);
}

// A batch holding the header and then `lines`.
std::string BatchOf(const std::vector<std::string>& lines) {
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
// set. The original is held in \VORLANX\1 while the new archive is made and
// deleted once it exists; the comment lines run only after a successful
// creation. The batch is started once and the lock given up.
TEST_F(DropTest, ExampleDropToArjWithComments) {
  run.settings.strip_comment = true;
  run.settings.add_comment = true;
  const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
  EXPECT_TRUE(result.written);
  EXPECT_EQ(BatchStart::Outcome::kStarted, result.start.outcome);
  EXPECT_TRUE(SameBytes(BatchOf({
                            "MD \\QUIBTMP\\1",
                            "CD \\QUIBTMP\\1",
                            "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                            "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                            "@IF NOT EXIST C:\\IN\\DEMO.ZIP GOTO V1",
                            "MD \\VORLANX\\1",
                            "@MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\1",
                            "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                            "@IF ERRORLEVEL == 1 MOVE \\VORLANX\\1\\DEMO.ZIP \\VORLANX\\ERROR",
                            "@IF NOT EXIST \\VORLANX\\1\\DEMO.ZIP GOTO V1",
                            "@ARJ.EXE c C:\\IN\\DEMO -zNUL",
                            "@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT",
                            "@IF EXIST \\VORLANX\\1\\DEMO.ZIP DEL \\VORLANX\\1\\DEMO.ZIP",
                            ":V1",
                            "CD \\QUIBTMP",
                            "RD \\QUIBTMP\\1",
                            "RD \\VORLANX\\1",
                        }),
                        Batch()));
  EXPECT_EQ(1, plat.starts);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
  EXPECT_EQ(-1, plat.LockDescriptor());
}

// With the scanner: a find moves the original into VIRUS before it is
// held, and the jump after the scan then ends the archive's lines.
TEST_F(DropTest, ExampleDropWithScanner) {
  run.settings.scan = true;
  run.settings.scanner_program = "TBSCAN.EXE ";
  run.settings.scanner_switches = " ad";
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf({
                            "MD \\QUIBTMP\\1",
                            "CD \\QUIBTMP\\1",
                            "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                            "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                            "TBSCAN.EXE   ad  ",
                            "@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
                            "@IF NOT EXIST C:\\IN\\DEMO.ZIP GOTO V1",
                            "MD \\VORLANX\\1",
                            "@MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\1",
                            "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                            "@IF ERRORLEVEL == 1 MOVE \\VORLANX\\1\\DEMO.ZIP \\VORLANX\\ERROR",
                            "@IF NOT EXIST \\VORLANX\\1\\DEMO.ZIP GOTO V1",
                            "@IF EXIST \\VORLANX\\1\\DEMO.ZIP DEL \\VORLANX\\1\\DEMO.ZIP",
                            ":V1",
                            "CD \\QUIBTMP",
                            "RD \\QUIBTMP\\1",
                            "RD \\VORLANX\\1",
                        }),
                        Batch()));
}

// Without deleting originals the original stays where it is: no holding
// lines, and the creation's move and jump name it in place.
TEST_F(DropTest, OriginalKeptInPlace) {
  run.settings.delete_originals = false;
  EXPECT_TRUE(Drop({"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_TRUE(SameBytes(BatchOf({
                            "MD \\QUIBTMP\\1",
                            "CD \\QUIBTMP\\1",
                            "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                            "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                            "@IF NOT EXIST C:\\IN\\DEMO.ZIP GOTO V1",
                            "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
                            "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                            "@IF NOT EXIST C:\\IN\\DEMO.ZIP GOTO V1",
                            ":V1",
                            "CD \\QUIBTMP",
                            "RD \\QUIBTMP\\1",
                        }),
                        Batch()));
}

// Several files, in the order of the drop; each filter's skip leaves no
// line, and only the files that cannot be opened or named are reported.
TEST_F(DropTest, SeveralFilesWithEveryFilter) {
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  plat.WriteFile("IN/NOTES.TXT", "just text, no archive at all");
  plat.WriteFile("IN/OLD.LZH", "whatever is in it");  // LHA by its name
  plat.WriteFile("IN/RAR.DAT", std::string("Rar!\x1a\x07\x00", 7) + std::string(20, '\0'));
  plat.WriteFile("IN/SFX.EXE", test::Zip2());              // an executable, take_executables off
  plat.WriteFile("PROG.COM/A.ZIP", test::Zip2());          // ".COM" in a directory name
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
                       "C:\\PROG.COM\\A.ZIP",          // counts as an executable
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
                {"Error", "Could not open C:\\IN\\GONE", Severity::kError},
                {"ERROR",
                 "Could not use " + plat.Host("IN/long file.zip") +
                     ": \"long file.zip\" is not a DOS name (8.3 characters)",
                 Severity::kError},
            }),
            plat.messages);
  EXPECT_EQ(1, plat.starts);
}

// What keeps the identification from reading a file is shown once per file,
// in the order of the drop. A file shorter than the 20-byte header read is
// still identified by what was read, and converted.
TEST_F(DropTest, IdentificationProblemsAreShown) {
  plat.WriteFile("IN/SHORT.ZIP", std::string("PK\x03\x04\x14", 5));
  EXPECT_TRUE(Drop({"C:\\IN\\GONE.ZIP", "C:\\IN\\SHORT.ZIP", "C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_EQ((std::vector<Message>{
                {"Error", "Could not open C:\\IN\\GONE", Severity::kError},
                {"Error", "Could not perform Fread() function", Severity::kError},
            }),
            plat.messages);
  EXPECT_TRUE(SameBytes(BatchOf(Concat(ZipToArj(1, "C:\\IN\\SHORT.ZIP", "C:\\IN\\SHORT"),
                                       ZipToArj(2, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO"))),
                        Batch()));
}

// A drop whose only file is no archive still writes and starts the header.
TEST_F(DropTest, NoArchiveGivesTheHeaderAlone) {
  plat.WriteFile("IN/NOTES.TXT", "some lines of plain text, no archive");
  EXPECT_TRUE(Drop({"C:\\IN\\NOTES.TXT"}).written);
  EXPECT_TRUE(SameBytes(BatchOf({}), Batch()));
  EXPECT_EQ(1, plat.starts);
  EXPECT_TRUE(plat.messages.empty());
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
      {test::Zip2(3), PKZIP2, true},                     // the same, encrypted
      {test::Zip2(2), ARJ, true},                        // another target: no shortcut
      {std::string("PK\x03\x04\x14", 5), PKZIP2, true},  // too short to tell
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
  plat.WriteFile("IN/X.DAT", std::string("HA\x02\x00", 4) + std::string(30, 'x'));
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
  EXPECT_EQ((std::vector<Message>{{"Error", "Could not open C:\\IN\\PIPE", Severity::kError}}),
            plat.messages);
}

// The batch file cannot even be opened for its lock (a directory stands in
// its place): the drop is refused with the fatal pair, before anything is
// written, tidied or started.
TEST_F(DropTest, LockThatCannotBeOpenedRefusesTheDrop) {
  fs::create_directory(plat.Host("THEBATCH.BAT"));
  fs::create_directory(plat.Host("QUIBTMP"));
  const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
  EXPECT_FALSE(result.written);
  EXPECT_EQ((std::vector<Message>{
                {"Aborting Vorlanx", kCannotOpenBatch, Severity::kError},
                {"Error", kCannotOpenBatch, Severity::kError},
            }),
            plat.messages);
  EXPECT_EQ(0, plat.starts);
  EXPECT_TRUE(fs::is_empty(plat.Host("THEBATCH.BAT")));
  EXPECT_TRUE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_EQ("", Log());
}

// The lock is taken but the batch cannot be created: the same fatal pair,
// nothing written, no start, and the lock given up again.
TEST(DropBatch, BatchThatCannotBeCreatedAbandonsTheDrop) {
  class NoBatchPlatform : public test::TestPlatform {
   public:
    std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
      if (path == kBatchFile && mode == "w+") return nullptr;
      return TestPlatform::Open(path, mode);
    }
  };
  NoBatchPlatform plat;
  vorlanx::Run run{plat};
  Prepare(run);
  plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  const std::string log = plat.ReadFile("VORLANX.LOG");

  EXPECT_FALSE(HandleDrop(run, {"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_EQ((std::vector<Message>{
                {"Aborting Vorlanx", kCannotOpenBatch, Severity::kError},
                {"Error", kCannotOpenBatch, Severity::kError},
            }),
            plat.messages);
  EXPECT_EQ(0, plat.starts);
  EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT"));
  EXPECT_EQ(log, plat.ReadFile("VORLANX.LOG"));
  EXPECT_EQ(-1, plat.LockDescriptor());
}

// What the start answered: a failure is shown once, under "ERROR", with the
// platform's reason; a batch that is started or only written shows nothing.
// The batch is written in every case.
TEST_F(DropTest, StartOutcomes) {
  struct Case {
    BatchStart answer;
    std::vector<Message> shown;
  };
  const Case cases[] = {
      {{BatchStart::Outcome::kStarted, {}}, {}},
      {{BatchStart::Outcome::kNotStarted, {}}, {}},
      {{BatchStart::Outcome::kFailed, "why"}, {{"ERROR", "why", Severity::kError}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer.outcome));
    plat.messages.clear();
    plat.starts = 0;
    plat.start_result = c.answer;
    const DropResult result = Drop({"C:\\IN\\DEMO.ZIP"});
    EXPECT_TRUE(result.written);
    EXPECT_EQ(c.answer.outcome, result.start.outcome);
    EXPECT_EQ(c.answer.error, result.start.error);
    EXPECT_EQ(1, plat.starts);
    EXPECT_EQ(c.shown, plat.messages);
    EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO")), Batch()));
    EXPECT_EQ(-1, plat.LockDescriptor());
  }
}

// Empty work directories are removed before the batch starts; one that
// holds an archive stays.
TEST(DropWorkDirectories, EmptyOnesRemovedBeforeTheStart) {
  // Sees what is left of the work directories when the batch is started.
  class WatchingPlatform : public test::TestPlatform {
   public:
    BatchStart StartBatch() override {
      for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS", "VORLANX"}) {
        if (fs::exists(Host(dir))) left_at_start.push_back(dir);
      }
      return TestPlatform::StartBatch();
    }
    std::vector<std::string> left_at_start;
  };
  WatchingPlatform plat;
  vorlanx::Run run{plat};
  Prepare(run);
  plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  fs::create_directories(plat.Host("QUIBTMP"));
  fs::create_directories(plat.Host("VORLANX/VIRUS"));
  plat.WriteFile("VORLANX/ERROR/OLD.ZIP", test::Zip2());

  EXPECT_TRUE(HandleDrop(run, {"C:\\IN\\DEMO.ZIP"}).written);
  EXPECT_EQ((std::vector<std::string>{"VORLANX/ERROR", "VORLANX"}), plat.left_at_start);
  EXPECT_TRUE(fs::exists(plat.Host("VORLANX/ERROR/OLD.ZIP")));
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
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP/1")));
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX/1")));
  EXPECT_EQ(1, plat.starts);
}

// Files in the work folders are refused with the reason: the batch
// extracts, moves and deletes files there. Names that only begin like a
// work folder are not.
TEST_F(DropTest, FilesInWorkFoldersAreRefused) {
  plat.WriteFile("VORLANX/ERROR/OLD.ZIP", test::Zip2());
  plat.WriteFile("quibtmp/1/A.ZIP", test::Zip2());
  plat.WriteFile("VORLANXX/B.ZIP", test::Zip2());
  EXPECT_TRUE(Drop({plat.Host("VORLANX/ERROR/OLD.ZIP"), plat.Host("quibtmp/1/A.ZIP"),
                    plat.Host("VORLANXX/B.ZIP")})
                  .written);
  const std::string why =
      ": it lies in a work folder of Vorlanx (C:\\QUIBTMP or C:\\VORLANX); move it out first";
  EXPECT_EQ(
      (std::vector<Message>{
          {"ERROR", "Could not use " + plat.Host("VORLANX/ERROR/OLD.ZIP") + why, Severity::kError},
          {"ERROR", "Could not use " + plat.Host("quibtmp/1/A.ZIP") + why, Severity::kError},
      }),
      plat.messages);
  EXPECT_TRUE(SameBytes(BatchOf(ZipToArj(1, "C:\\VORLANXX\\B.ZIP", "C:\\VORLANXX\\B")), Batch()));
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
