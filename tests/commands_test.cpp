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

const std::string kErrorMove = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR";

// Where the tests hold the original while the new archive is made, and the
// label that ends its lines.
const Repacking kHeld{"\\VORLANX\\1\\DEMO.ZIP", "V1"};

// A creation line with what follows it: the held original moved into ERROR
// when it fails, and the jump to the end once it has been moved.
std::vector<std::string> Created(const std::string& line, const Repacking& held = kHeld) {
  return {line, "@IF ERRORLEVEL == 1 MOVE " + held.original + " \\VORLANX\\ERROR",
          "@IF NOT EXIST " + held.original + " GOTO " + held.end};
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // The initial settings with the log on, a fresh log with its banner, an
  // empty batch file, and C:\IN\DEMO.ZIP (PKZIP2) in hand.
  void Reset() {
    run.settings = InitialSettings();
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
// extraction moves the original in place, the creation the held one; the
// comment lines come after the creation's jump, so only a successful
// creation reaches them. The log notes both steps.
TEST_F(CommandsTest, ExtractionAndRepackingToArjWithCommentLines) {
  run.settings.target = ARJ;
  run.settings.strip_comment = true;
  run.settings.add_comment = true;
  run.settings.comment_file = "C:\\COMMENT";

  WriteExtraction(run);
  WriteRepacking(run, kHeld);

  EXPECT_TRUE(
      SameBytes(Appended(test::Concat(
                    test::Concat({"PKUNZIP.EXE -d -o C:\\IN\\DEMO  ", kErrorMove},
                                 Created("ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*")),
                    {"@ARJ.EXE c C:\\IN\\DEMO -zNUL", "@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT"})),
                Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
}

// Each shape of extraction line once: the program, the archive and a
// closing blank; ZOO's file pattern in place of the blank; and a kind
// nothing extracts, which gets the log line alone.
TEST_F(CommandsTest, ExtractionShapes) {
  struct Case {
    const char* what;
    ArchiveKind kind;
    const char* line;  // nullptr: no extraction line
  };
  const Case cases[] = {
      {"plain", PKZIP2, "PKUNZIP.EXE -d -o C:\\IN\\DEMO  "},
      {"ZOO's pattern", ZOO, "ZOO.EXE x.// C:\\IN\\DEMO *"},
      {"HA: none", HA, nullptr},
      {"RAR: none", RAR, nullptr},
      {"no archive: none", NOT_AN_ARCHIVE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    run.file.kind = c.kind;
    WriteExtraction(run);
    EXPECT_TRUE(SameBytes(c.line ? Appended({c.line, kErrorMove}) : "", Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Uncompressing C:\\IN\\DEMO"}), Log()));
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
// before the add line, neither with a follow-up.
TEST_F(CommandsTest, CommentLinesByTargetAndSwitch) {
  const std::string zip = "PKZIP.EXE -mexrp -wHS C:\\IN\\DEMO *.*";
  const std::string arj = "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*";
  struct Case {
    ArchiveKind target;
    bool strip;
    bool add;
    std::vector<std::string> lines;
  };
  const auto zip_then = [&](std::vector<std::string> comments) {
    return test::Concat(Created(zip), comments);
  };
  const auto arj_then = [&](std::vector<std::string> comments) {
    return test::Concat(Created(arj), comments);
  };
  const Case cases[] = {
      {PKZIP2, true, true,
       zip_then({"@PKZIP -z C:\\IN\\DEMO < NUL", "@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "})},
      {PKZIP1, true, true,
       zip_then({"@PKZIP -z C:\\IN\\DEMO < NUL", "@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "})},
      {PKZIP1, false, true, zip_then({"@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "})},
      {ARJ, false, true, arj_then({"@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT"})},
      {ARJ, true, false, arj_then({"@ARJ.EXE c C:\\IN\\DEMO -zNUL"})},
      {ARJ, false, false, arj_then({})},
      {LHA, true, true, Created("LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*")},
      {NO_TARGET, true, true, {}},
      {RAR, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Reset();
    run.settings.target = c.target;
    run.settings.strip_comment = c.strip;
    run.settings.add_comment = c.add;
    run.settings.comment_file = "C:\\COMMENT";
    WriteRepacking(run, kHeld);
    EXPECT_TRUE(SameBytes(Appended(c.lines), Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Creating New Archive C:\\IN\\DEMO "}), Log()));
  }
}

// Composed texts far longer than the original 19-character buffer reach
// the batch whole, and composing them changes neither the path nor the
// comment file. The self-extracting LHA target writes its three lines, each
// with its error move and its jump, so the intermediate archive is deleted
// (by a DEL without "@") only after "LHA s" succeeded; and no comment line
// despite both switches. With the original left in place (no holding), the
// moves and jumps name it.
TEST_F(CommandsTest, LongComposedTextsAreWhole) {
  const std::string base = "C:\\ARCHIVES\\DOWNLOAD\\BBS\\NINETY5\\SHAREWAR\\UTILITY\\PACKED\\DEMO";
  const std::string comment = "C:\\VORLANX\\COMMENTS\\BANNERS\\STANDARD.TXT";
  SetFile(base + ".ZIP", PKZIP2);
  run.settings.comment_file = comment;
  run.settings.strip_comment = true;
  run.settings.add_comment = true;

  const Repacking in_place{base + ".ZIP", "V7"};
  for (ArchiveKind target : {ArchiveKind{PKZIP2}, ArchiveKind{ARJ}, ArchiveKind{LHASFX}}) {
    run.settings.target = target;
    WriteRepacking(run, in_place);
  }

  std::vector<std::string> lines = Created("PKZIP.EXE -mexrp -wHS " + base + " *.*", in_place);
  lines = test::Concat(
      lines, {"@PKZIP -z " + base + " < NUL", "@PKZIP -z " + base + " < " + comment + "  "});
  lines = test::Concat(lines, Created("ARJ.EXE m -a+ -r+ -y+ -jm " + base + " *.*", in_place));
  lines = test::Concat(lines,
                       {"@ARJ.EXE c " + base + " -zNUL", "@ARJ.EXE c " + base + " -z" + comment});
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
    WriteScan(run);
    EXPECT_TRUE(SameBytes(
        Appended({"C:\\TBAV\\TBSCAN.EXE  ad  ", std::string("@IF ERRORLEVEL == ") + c.level +
                                                    " MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS"}),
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
  const Repacking held{"\\VORLANX\\1\\100%%S.ZIP", "V1"};
  WriteExtraction(run);
  WriteScan(run);
  run.settings.target = PKZIP2;
  WriteRepacking(run, held);
  run.settings.target = ARJ;
  WriteRepacking(run, held);

  const std::string error = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%S.ZIP \\VORLANX\\ERROR";
  std::vector<std::string> lines = {
      "ZOO.EXE x.// C:\\IN\\100%%S *",
      error,
      "C:\\SCAN%%\\SCAN.EXE /%V  ",
      "@IF ERRORLEVEL == 4 MOVE C:\\IN\\100%%S.ZIP \\VORLANX\\VIRUS",
  };
  lines = test::Concat(lines, Created("PKZIP.EXE -mexrp -wHS C:\\IN\\100%%S *.*", held));
  lines = test::Concat(
      lines, {"@PKZIP -z C:\\IN\\100%%S < NUL", "@PKZIP -z C:\\IN\\100%%S < C:\\%%s%%.TXT  "});
  lines = test::Concat(lines, Created("ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\100%%S *.*", held));
  lines = test::Concat(
      lines, {"@ARJ.EXE c C:\\IN\\100%%S -zNUL", "@ARJ.EXE c C:\\IN\\100%%S -zC:\\%%s%%.TXT"});
  EXPECT_TRUE(SameBytes(Appended(lines), Batch()));
  EXPECT_TRUE(
      SameBytes(LogLines({"Uncompressing C:\\IN\\100%S", "Creating New Archive C:\\IN\\100%S ",
                          "Creating New Archive C:\\IN\\100%S "}),
                Log()));
}

}  // namespace
}  // namespace vorlanx
