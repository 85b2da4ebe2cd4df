// The extraction, scanner, creation and comment lines written for one
// archive, and the log lines in front of them.
#include "core/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/batch.h"
#include "core/log.h"
#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using test::DosLines;
using test::SameBytes;

const std::string kErrorMove = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR";
// The jump that follows a move into ERROR: taken only when the move failed.
const std::string kFailedMoveEnds = "@IF ERRORLEVEL == 1 GOTO V1";

// Where the tests hold the original while the new archive is made, the
// label that ends its lines, and the label of its failure's lines.
const Repacking kHeld{"\\VORLANX\\1\\DEMO.ZIP", "V1", "F1"};

// A creation line with what follows it: the jump to the failure's lines,
// which move the original and the partial archive into ERROR.
std::vector<std::string> Created(const std::string& line, const Repacking& held = kHeld) {
  return {line, "@IF ERRORLEVEL 1 GOTO " + held.failed};
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // The initial settings with the log on, a fresh log with its banner, an
  // empty batch file, both comment files usable, and C:\IN\DEMO.ZIP
  // (PKZIP2) in hand.
  void Reset() {
    run.settings = InitialSettings();
    run.batch = BatchInProgress{};
    run.batch.add_comment = true;
    run.batch.strip_comment = true;
    run.settings.log_file = "C:\\VORLANX.LOG";
    WriteLogBanner(run);
    banner_size = plat.ReadFile("VORLANX.LOG").size();
    ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
    SetFile("C:\\IN\\DEMO.ZIP", PKZIP2);
  }

  void SetFile(const std::string& path, ArchiveKind kind) {
    TakeFile(run.file, path);
    run.file.kind = kind;
  }

  // The batch lines written since SetUp (each begins with its line break).
  std::string Batch() const { return plat.ReadFile("THEBATCH.BAT"); }

  // The log lines written since the banner, as messages.
  std::string Log() const { return plat.ReadFile("VORLANX.LOG").substr(banner_size); }

  // Lines as appended to a file that had none: each after its line break.
  static std::string Appended(const std::vector<std::string>& lines) {
    return lines.empty() ? "" : "\r\n" + DosLines(lines);
  }

  // Log lines for the messages, at the test clock's time.
  static std::string LogLines(const std::vector<std::string>& messages) {
    std::string out;
    for (const std::string& m : messages) out += "\r\n 03/07/1995 09:05:01  " + m + " ";
    return out;
  }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
  std::size_t banner_size = 0;
};

// C:\IN\DEMO.ZIP (PKZIP2) to ARJ with both comment switches: the
// extraction names the archive with its extension and moves the original
// in place, the creation names the new archive without one and moves the
// held original; the comment lines come after the creation's jump, so only
// a successful creation reaches them, and each runs only while the file it
// reads is there. The log notes both steps.
TEST_F(CommandsTest, ExtractionAndRepackingToArjWithCommentLines) {
  run.settings.target = ARJ;
  run.settings.strip_comment = true;
  run.settings.add_comment = true;
  run.settings.comment_file = "C:\\COMMENT";

  WriteExtraction(run, kHeld.end);
  WriteRepacking(run, kHeld);

  EXPECT_TRUE(SameBytes(
      Appended(test::Concat(
          test::Concat({"PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ", kErrorMove, kFailedMoveEnds},
                       Created("ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*")),
          {"@IF EXIST C:\\VORLANX\\NOCOMENT.TXT ARJ.EXE c C:\\IN\\DEMO "
           "-zC:\\VORLANX\\NOCOMENT.TXT",
           "@IF EXIST C:\\COMMENT ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT"})),
      Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
}

// Each shape of extraction line once: the program, the archive and a
// closing blank; ZOO's file pattern in place of the blank; and a kind
// nothing extracts, which gets the log line alone. The archive is named as
// dropped, extension included: an extractor given the name without it adds
// its own default extension and opens another file (DEMO.LZH would be read
// as DEMO.ZIP). The log names it without.
TEST_F(CommandsTest, ExtractionShapes) {
  struct Case {
    const char* what;
    std::string path;
    ArchiveKind kind;
    std::string line;  // "": no extraction line
    std::string logged;
  };
  const std::string zip = "C:\\IN\\DEMO.ZIP";
  const Case cases[] = {
      {"plain", zip, PKZIP2, "PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ", "C:\\IN\\DEMO"},
      {"ZOO's pattern", zip, ZOO, "ZOO.EXE x.// C:\\IN\\DEMO.ZIP *", "C:\\IN\\DEMO"},
      {"a ZIP archive named .LZH", "C:\\IN\\DEMO.LZH", PKZIP2,
       "PKUNZIP.EXE -d -o C:\\IN\\DEMO.LZH  ", "C:\\IN\\DEMO"},
      {"no extension", "C:\\IN\\DEMO", ARJ, "ARJ.EXE x -y -jg+ C:\\IN\\DEMO  ", "C:\\IN\\DEMO"},
      {"a dot in a folder only", "C:\\OLD.ARC\\DEMO", LHA, "LHA.EXE x /m+ /c+ C:\\OLD.ARC\\DEMO  ",
       "C:\\OLD.ARC\\DEMO"},
      {"HA: none", zip, HA, "", "C:\\IN\\DEMO"},
      {"RAR: none", zip, RAR, "", "C:\\IN\\DEMO"},
      {"no archive: none", zip, NOT_AN_ARCHIVE, "", "C:\\IN\\DEMO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetFile(c.path, c.kind);
    WriteExtraction(run, "V1");
    const std::string error = "@IF ERRORLEVEL == 1 MOVE " + c.path + " C:\\VORLANX\\ERROR";
    EXPECT_TRUE(
        SameBytes(c.line.empty() ? "" : Appended({c.line, error, kFailedMoveEnds}), Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Uncompressing " + c.logged}), Log()));
  }
}

// Each shape of creation line once: the program, the new archive and every
// file; and a target nothing makes, which gets the log line alone. The
// self-extracting LHA target's three lines are in LongComposedTextsAreWhole.
TEST_F(CommandsTest, CreationShapes) {
  struct Case {
    const char* what;
    ArchiveKind target;
    const char* line;  // nullptr: no creation line
  };
  const Case cases[] = {
      {"plain", ARJ, "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"},
      {"no target: none", NO_TARGET, nullptr},
      {"RAR: none", RAR, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    run.settings.target = c.target;
    WriteRepacking(run, kHeld);
    EXPECT_TRUE(SameBytes(c.line ? Appended(Created(c.line)) : "", Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Creating New Archive C:\\IN\\DEMO "}), Log()));
  }
}

// The comment lines: only for the PKZIP and ARJ targets, the strip line
// before the add line, neither with a follow-up, each behind a test that
// the file it reads is there (a "<" from a missing file would read the
// keyboard, and the batch would wait for ever). A comment is stripped by
// reading the program's empty file, never NUL (DOSBox's NUL reads as
// endless zero bytes). A switch whose file the drop found unusable writes
// no line.
TEST_F(CommandsTest, CommentLinesByTargetAndSwitch) {
  const std::string zip = "PKZIP.EXE -mexrp -wHS C:\\IN\\DEMO *.*";
  const std::string arj = "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*";
  const std::string zip_strip =
      "@IF EXIST C:\\VORLANX\\NOCOMENT.TXT PKZIP -z C:\\IN\\DEMO < C:\\VORLANX\\NOCOMENT.TXT";
  const std::string zip_add = "@IF EXIST C:\\COMMENT PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  ";
  const std::string arj_strip =
      "@IF EXIST C:\\VORLANX\\NOCOMENT.TXT ARJ.EXE c C:\\IN\\DEMO -zC:\\VORLANX\\NOCOMENT.TXT";
  const std::string arj_add = "@IF EXIST C:\\COMMENT ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT";
  struct Case {
    ArchiveKind target;
    bool strip;
    bool add;
    bool usable;  // the drop found both files usable
    std::vector<std::string> lines;
  };
  const auto zip_then = [&](std::vector<std::string> comments) {
    return test::Concat(Created(zip), comments);
  };
  const auto arj_then = [&](std::vector<std::string> comments) {
    return test::Concat(Created(arj), comments);
  };
  const Case cases[] = {
      {PKZIP2, true, true, true, zip_then({zip_strip, zip_add})},
      {PKZIP1, true, true, true, zip_then({zip_strip, zip_add})},
      {PKZIP1, false, true, true, zip_then({zip_add})},
      {PKZIP2, true, true, false, zip_then({})},
      {ARJ, false, true, true, arj_then({arj_add})},
      {ARJ, true, false, true, arj_then({arj_strip})},
      {ARJ, false, false, true, arj_then({})},
      {ARJ, true, true, false, arj_then({})},
      {LHA, true, true, true, Created("LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*")},
      {NO_TARGET, true, true, true, {}},
      {RAR, true, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + (c.usable ? "" : ", files unusable"));
    Reset();
    run.settings.target = c.target;
    run.settings.strip_comment = c.strip;
    run.settings.add_comment = c.add;
    run.settings.comment_file = "C:\\COMMENT";
    run.batch.add_comment = run.batch.strip_comment = c.usable;
    WriteRepacking(run, kHeld);
    EXPECT_TRUE(SameBytes(Appended(c.lines), Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Creating New Archive C:\\IN\\DEMO "}), Log()));
  }
}

// Composed texts far longer than the original 19-character buffer reach
// the batch whole, and composing them changes neither the path nor the
// comment file. The self-extracting LHA target writes its three lines, each
// with its jump to the failure's lines, so the intermediate archive is
// deleted (by a DEL without "@") only after "LHA s" succeeded; and no
// comment line despite both switches.
TEST_F(CommandsTest, LongComposedTextsAreWhole) {
  const std::string base = "C:\\ARCHIVES\\DOWNLOAD\\BBS\\NINETY5\\SHAREWAR\\UTILITY\\PACKED\\DEMO";
  const std::string comment = "C:\\VORLANX\\COMMENTS\\BANNERS\\STANDARD.TXT";
  SetFile(base + ".ZIP", PKZIP2);
  run.settings.comment_file = comment;
  run.settings.strip_comment = true;
  run.settings.add_comment = true;

  const Repacking in_place{base + ".ZIP", "V7", "F7"};
  for (ArchiveKind target : {ArchiveKind{PKZIP2}, ArchiveKind{ARJ}, ArchiveKind{LHASFX}}) {
    run.settings.target = target;
    WriteRepacking(run, in_place);
  }

  const std::string empty = "C:\\VORLANX\\NOCOMENT.TXT";
  std::vector<std::string> lines = Created("PKZIP.EXE -mexrp -wHS " + base + " *.*", in_place);
  lines =
      test::Concat(lines, {"@IF EXIST " + empty + " PKZIP -z " + base + " < " + empty,
                           "@IF EXIST " + comment + " PKZIP -z " + base + " < " + comment + "  "});
  lines = test::Concat(lines, Created("ARJ.EXE m -a+ -r+ -y+ -jm " + base + " *.*", in_place));
  lines = test::Concat(lines, {"@IF EXIST " + empty + " ARJ.EXE c " + base + " -z" + empty,
                               "@IF EXIST " + comment + " ARJ.EXE c " + base + " -z" + comment});
  lines = test::Concat(lines, Created("LHA.EXE m /a+ /r+ /x+ /m " + base + " *.*", in_place));
  lines = test::Concat(lines, Created("LHA.EXE s /a+ /m " + base + "  ", in_place));
  lines = test::Concat(lines, Created("DEL " + base + ".LZH  ", in_place));
  EXPECT_TRUE(SameBytes(Appended(lines), Batch()));
  EXPECT_EQ(run.file.base, base);
  EXPECT_EQ(run.settings.comment_file, comment);
}

// The scanner line, with the virus move of each family; no log line.
TEST_F(CommandsTest, ScannerLine) {
  struct Case {
    Scanner family;
    const char* level;
  };
  for (const Case c :
       {Case{Scanner::kScan, "1"}, Case{Scanner::kFProt, "1"}, Case{Scanner::kTbscan, "4"}}) {
    SCOPED_TRACE(static_cast<int>(c.family));
    Reset();
    run.settings.scanner = c.family;
    run.settings.scanner_program = "C:\\TBAV\\TBSCAN.EXE";
    run.settings.scanner_switches = " ad";
    WriteScan(run, "C:\\VORLANX\\1", "V1");
    const std::string find = std::string("@IF ERRORLEVEL == ") + c.level;
    EXPECT_TRUE(SameBytes(Appended({"C:\\TBAV\\TBSCAN.EXE  ad  ", find + " MD C:\\VORLANX\\1",
                                    find + " MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\VIRUS",
                                    "@IF EXIST C:\\VORLANX\\1\\NUL GOTO V1"}),
                          Batch()));
    EXPECT_EQ("", Log());
  }
}

// Every path that reaches the batch has its '%' doubled: the archive, the
// comment file inside composed texts and the scanner program; the switches
// are no path and stay as written. The log shows the paths as they are,
// and a "%s" inside a path is never filled in.
TEST_F(CommandsTest, PercentSignsAreDoubledInTheBatchOnly) {
  SetFile("C:\\IN\\100%S.ZIP", ZOO);
  run.settings.comment_file = "C:\\%s%.TXT";
  run.settings.scanner_program = "C:\\SCAN%\\SCAN.EXE";
  run.settings.scanner_switches = "/%V";
  run.settings.strip_comment = true;
  run.settings.add_comment = true;

  // The pipeline hands the held original over as it stands in the batch.
  const Repacking held{"\\VORLANX\\1\\100%%S.ZIP", "V1", "F1"};
  WriteExtraction(run, held.end);
  WriteScan(run, "C:\\VORLANX\\1", held.end);
  run.settings.target = PKZIP2;
  WriteRepacking(run, held);
  run.settings.target = ARJ;
  WriteRepacking(run, held);

  const std::string error = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%S.ZIP C:\\VORLANX\\ERROR";
  const std::string empty = "C:\\VORLANX\\NOCOMENT.TXT";
  std::vector<std::string> lines = {
      "ZOO.EXE x.// C:\\IN\\100%%S.ZIP *",
      error,
      kFailedMoveEnds,
      "C:\\SCAN%%\\SCAN.EXE /%V  ",
      "@IF ERRORLEVEL == 4 MD C:\\VORLANX\\1",
      "@IF ERRORLEVEL == 4 MOVE C:\\IN\\100%%S.ZIP C:\\VORLANX\\VIRUS",
      "@IF EXIST C:\\VORLANX\\1\\NUL GOTO V1",
  };
  lines = test::Concat(lines, Created("PKZIP.EXE -mexrp -wHS C:\\IN\\100%%S *.*", held));
  lines =
      test::Concat(lines, {"@IF EXIST " + empty + " PKZIP -z C:\\IN\\100%%S < " + empty,
                           "@IF EXIST C:\\%%s%%.TXT PKZIP -z C:\\IN\\100%%S < C:\\%%s%%.TXT  "});
  lines = test::Concat(lines, Created("ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\100%%S *.*", held));
  lines = test::Concat(lines, {"@IF EXIST " + empty + " ARJ.EXE c C:\\IN\\100%%S -z" + empty,
                               "@IF EXIST C:\\%%s%%.TXT ARJ.EXE c C:\\IN\\100%%S -zC:\\%%s%%.TXT"});
  EXPECT_TRUE(SameBytes(Appended(lines), Batch()));
  EXPECT_TRUE(
      SameBytes(LogLines({"Uncompressing C:\\IN\\100%S", "Creating New Archive C:\\IN\\100%S ",
                          "Creating New Archive C:\\IN\\100%S "}),
                Log()));
}

}  // namespace
}  // namespace vorlanx
