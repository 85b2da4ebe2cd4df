// The extraction, scanner, creation and comment lines written for one
// archive, and the log lines in front of them.
#include "core/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/batch.h"
#include "core/log.h"
#include "core/state.h"
#include "tests/batch_compare.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using test::DosLines;
using test::SameBytes;

// The five lines every drop's batch begins with.
const std::vector<std::string> kHeader = {"MD \\VORLANX", "MD \\VORLANX\\ERROR",
                                          "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP"};

const std::string kErrorMove = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR";

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // A fresh log with its banner, an empty batch file, and C:\IN\DEMO.ZIP
  // (PKZIP2) in hand.
  void Reset() {
    settings.UseLog = 1;
    settings.LogFile = "C:\\VORLANX.LOG";
    LogBanner();
    banner_size = plat.ReadFile("VORLANX.LOG").size();
    ASSERT_TRUE(platform().Open(kBatchFile, "w+"));
    SetFile("C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO", PKZIP2);
  }

  static void SetFile(const std::string& full, const std::string& base, ArchiveKind kind) {
    current.FullDropFile = full;
    current.DropFile = base;
    current.Archiver = kind;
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
  std::size_t banner_size = 0;
};

// The example drop, C:\IN\DEMO.ZIP (PKZIP2) to ARJ with both comment
// switches, as the pipeline calls the commands: the whole batch file and
// the log.
TEST_F(CommandsTest, ExampleDropToArjWithCommentLines) {
  ASSERT_TRUE(platform().Open(kBatchFile, "w+")->Write(DosLines(kHeader)));
  settings.Selection = ARJ;
  settings.StripComment = 1;
  settings.AddComment = 1;
  settings.CommentFile = "C:\\COMMENT";

  Expand(current.DropFile);
  WriteBat("@DEL", BatchPath(current.FullDropFile), " ", FOLLOW_NONE);
  ReZip(current.DropFile);

  std::vector<std::string> lines = kHeader;
  for (const char* line :
       {"PKUNZIP.EXE -d -o C:\\IN\\DEMO  ", kErrorMove.c_str(), "@DEL C:\\IN\\DEMO.ZIP  ",
        "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*", kErrorMove.c_str(),
        "@ARJ.EXE c C:\\IN\\DEMO -zNUL", "@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT"}) {
    lines.push_back(line);
  }
  EXPECT_TRUE(SameBytes(DosLines(lines), Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
}

// The same drop to LHASFX: three creation lines, each with its error move,
// the last a DEL without "@"; no comment line despite both switches.
TEST_F(CommandsTest, ExampleDropToSelfExtractingLha) {
  ASSERT_TRUE(platform().Open(kBatchFile, "w+")->Write(DosLines(kHeader)));
  settings.Selection = LHASFX;
  settings.StripComment = 1;
  settings.AddComment = 1;
  settings.CommentFile = "C:\\COMMENT";

  Expand(current.DropFile);
  WriteBat("@DEL", BatchPath(current.FullDropFile), " ", FOLLOW_NONE);
  ReZip(current.DropFile);

  std::vector<std::string> lines = kHeader;
  for (const char* line : {"PKUNZIP.EXE -d -o C:\\IN\\DEMO  ", kErrorMove.c_str(),
                           "@DEL C:\\IN\\DEMO.ZIP  ", "LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*",
                           kErrorMove.c_str(), "LHA.EXE s /a+ /m C:\\IN\\DEMO  ",
                           kErrorMove.c_str(), "DEL C:\\IN\\DEMO.LZH  ", kErrorMove.c_str()}) {
    lines.push_back(line);
  }
  EXPECT_TRUE(SameBytes(DosLines(lines), Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\DEMO", "Creating New Archive C:\\IN\\DEMO "}), Log()));
}

// Every kind's extraction line; a kind without a command gets the log line
// alone. ZOO alone ends in an asterisk instead of the second blank.
TEST_F(CommandsTest, ExtractionLineOfEveryKind) {
  struct Case {
    ArchiveKind kind;
    const char* line;  // nullptr: no extraction line
  };
  const Case cases[] = {
      {PKZIP2, "PKUNZIP.EXE -d -o C:\\IN\\DEMO  "},
      {PKZIP1, "PKUNZIP.EXE -d -o C:\\IN\\DEMO  "},
      {ARJ, "ARJ.EXE x -y -jg+ C:\\IN\\DEMO  "},
      {LHA, "LHA.EXE x /m+ /c+ C:\\IN\\DEMO  "},
      {SQZ, "SQZ.EXE x /o1 C:\\IN\\DEMO  "},
      {HAP, "HAP.EXE e C:\\IN\\DEMO  "},
      {ARC6, "ARC.EXE xo C:\\IN\\DEMO  "},
      {PAK, "PAK.EXE E /I C:\\IN\\DEMO  "},
      {ZOO, "ZOO.EXE x.// C:\\IN\\DEMO *"},
      {DWC, "DWC.EXE xw C:\\IN\\DEMO  "},
      {ICE, "ICE e /m+c C:\\IN\\DEMO  "},
      {LHARC, "LHARC e /m+c C:\\IN\\DEMO  "},
      {LARC, "LARC e /o C:\\IN\\DEMO  "},
      {HYPER, "HYPER.EXE -xo -p C:\\IN\\DEMO  "},
      {UC2, "UC e C:\\IN\\DEMO  "},
      {HA, nullptr},
      {LIMIT, "LIMIT e -y C:\\IN\\DEMO  "},
      {LHASFX, nullptr},
      {RAR, nullptr},
      {NOT_AN_ARCHIVE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Reset();
    current.Archiver = c.kind;
    Expand(current.DropFile);
    EXPECT_TRUE(SameBytes(c.line ? Appended({c.line, kErrorMove}) : "", Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Uncompressing C:\\IN\\DEMO"}), Log()));
    EXPECT_EQ(HasExtractionCommand(c.kind), c.line != nullptr);
  }
}

// Every target's creation line; a target without a command gets the log
// line alone.
TEST_F(CommandsTest, CreationLineOfEveryTarget) {
  struct Case {
    ArchiveKind kind;
    const char* line;  // nullptr: no creation line
  };
  const Case cases[] = {
      {PKZIP2, "PKZIP.EXE -mexrp -wHS C:\\IN\\DEMO *.*"},
      {PKZIP1, "PKZIP.EXE -mexrp -wHS C:\\IN\\DEMO *.*"},
      {ARJ, "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"},
      {LHA, "LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*"},
      {SQZ, "SQZ.EXE a /S: C:\\IN\\DEMO *.*"},
      {HAP, "HAP.EXE a C:\\IN\\DEMO *.*"},
      {ARC6, "ARC.EXE mz C:\\IN\\DEMO *.*"},
      {PAK, "PAK.EXE M /I C:\\IN\\DEMO *.*"},
      {ZOO, "ZOO.EXE aI C:\\IN\\DEMO *.*"},
      {DWC, "DWC m C:\\IN\\DEMO *.*"},
      {ICE, "ICE a C:\\IN\\DEMO *.*"},
      {LHARC, "LHARC.EXE m /a+ /r+ /x+ C:\\IN\\DEMO *.*"},
      {LARC, "LARC.EXE A /r C:\\IN\\DEMO *.*"},
      {HYPER, "HYPER.EXE m -r -p C:\\IN\\DEMO *.*"},
      {UC2, "UC.EXE a -s C:\\IN\\DEMO *.*"},
      {HA, nullptr},
      {LIMIT, "LIMIT.EXE a -mx -s -p C:\\IN\\DEMO *.*"},
      {RAR, nullptr},
      {NO_TARGET, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Reset();
    settings.Selection = c.kind;
    ReZip(current.DropFile);
    EXPECT_TRUE(SameBytes(c.line ? Appended({c.line, kErrorMove}) : "", Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Creating New Archive C:\\IN\\DEMO "}), Log()));
    EXPECT_EQ(HasCreationCommand(c.kind), c.line != nullptr);
  }
  EXPECT_TRUE(HasCreationCommand(LHASFX));
}

// The comment lines: only for the PKZIP and ARJ targets, the strip line
// before the add line, neither with a follow-up.
TEST_F(CommandsTest, CommentLinesByTargetAndSwitch) {
  const std::string zip = "PKZIP.EXE -mexrp -wHS C:\\IN\\DEMO *.*";
  const std::string arj = "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*";
  struct Case {
    ArchiveKind target;
    std::int16_t strip;
    std::int16_t add;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {PKZIP2,
       1,
       1,
       {zip, kErrorMove, "@PKZIP -z C:\\IN\\DEMO < NUL", "@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "}},
      {PKZIP1,
       1,
       1,
       {zip, kErrorMove, "@PKZIP -z C:\\IN\\DEMO < NUL", "@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "}},
      {PKZIP1, 0, 1, {zip, kErrorMove, "@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  "}},
      {ARJ, 0, 1, {arj, kErrorMove, "@ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT"}},
      {ARJ, 1, 0, {arj, kErrorMove, "@ARJ.EXE c C:\\IN\\DEMO -zNUL"}},
      {ARJ, 0, 0, {arj, kErrorMove}},
      {LHA, 1, 1, {"LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\DEMO *.*", kErrorMove}},
      {NO_TARGET, 1, 1, {}},
      {RAR, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Reset();
    settings.Selection = c.target;
    settings.StripComment = c.strip;
    settings.AddComment = c.add;
    settings.CommentFile = "C:\\COMMENT";
    ReZip(current.DropFile);
    EXPECT_TRUE(SameBytes(Appended(c.lines), Batch()));
    EXPECT_TRUE(SameBytes(LogLines({"Creating New Archive C:\\IN\\DEMO "}), Log()));
  }
}

// Composed texts far longer than the original 19-character buffer reach
// the batch whole, and composing them changes neither the path nor the
// comment file.
TEST_F(CommandsTest, LongComposedTextsAreWhole) {
  const std::string base = "C:\\ARCHIVES\\DOWNLOAD\\BBS\\NINETY5\\SHAREWAR\\UTILITY\\PACKED\\DEMO";
  const std::string comment = "C:\\VORLANX\\COMMENTS\\BANNERS\\STANDARD.TXT";
  SetFile(base + ".ZIP", base, PKZIP2);
  settings.CommentFile = comment;
  settings.AddComment = 1;

  settings.Selection = PKZIP2;
  ReZip(base);
  settings.Selection = ARJ;
  ReZip(base);
  settings.Selection = LHASFX;
  ReZip(base);

  const std::string move = "@IF ERRORLEVEL == 1 MOVE " + base + ".ZIP \\VORLANX\\ERROR";
  EXPECT_TRUE(SameBytes(Appended({
                            "PKZIP.EXE -mexrp -wHS " + base + " *.*",
                            move,
                            "@PKZIP -z " + base + " < " + comment + "  ",
                            "ARJ.EXE m -a+ -r+ -y+ -jm " + base + " *.*",
                            move,
                            "@ARJ.EXE c " + base + " -z" + comment,
                            "LHA.EXE m /a+ /r+ /x+ /m " + base + " *.*",
                            move,
                            "LHA.EXE s /a+ /m " + base + "  ",
                            move,
                            "DEL " + base + ".LZH  ",
                            move,
                        }),
                        Batch()));
  EXPECT_EQ(current.DropFile, base);
  EXPECT_EQ(settings.CommentFile, comment);
}

// The scanner line, with the virus move of each family; no log line.
TEST_F(CommandsTest, ScannerLine) {
  struct Case {
    std::int16_t family;
    const char* level;
  };
  for (const Case c :
       {Case{SCANNER_SCAN, "1"}, Case{SCANNER_FPROT, "1"}, Case{SCANNER_TBSCAN, "4"}}) {
    SCOPED_TRACE(c.family);
    Reset();
    settings.VirusProgram = c.family;
    settings.ScanFile = "C:\\TBAV\\TBSCAN.EXE";
    settings.ScanSwitch = " ad";
    VirusCheck(current.DropFile);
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
  SetFile("C:\\IN\\100%S.ZIP", "C:\\IN\\100%S", ZOO);
  settings.CommentFile = "C:\\%s%.TXT";
  settings.ScanFile = "C:\\SCAN%\\SCAN.EXE";
  settings.ScanSwitch = "/%V";
  settings.StripComment = 1;
  settings.AddComment = 1;

  Expand(current.DropFile);
  VirusCheck(current.DropFile);
  settings.Selection = PKZIP2;
  ReZip(current.DropFile);
  settings.Selection = ARJ;
  ReZip(current.DropFile);
  settings.Selection = LHASFX;
  ReZip(current.DropFile);

  const std::string error = "@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%S.ZIP \\VORLANX\\ERROR";
  EXPECT_TRUE(SameBytes(Appended({
                            "ZOO.EXE x.// C:\\IN\\100%%S *",
                            error,
                            "C:\\SCAN%%\\SCAN.EXE /%V  ",
                            "@IF ERRORLEVEL == 4 MOVE C:\\IN\\100%%S.ZIP \\VORLANX\\VIRUS",
                            "PKZIP.EXE -mexrp -wHS C:\\IN\\100%%S *.*",
                            error,
                            "@PKZIP -z C:\\IN\\100%%S < NUL",
                            "@PKZIP -z C:\\IN\\100%%S < C:\\%%s%%.TXT  ",
                            "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\100%%S *.*",
                            error,
                            "@ARJ.EXE c C:\\IN\\100%%S -zNUL",
                            "@ARJ.EXE c C:\\IN\\100%%S -zC:\\%%s%%.TXT",
                            "LHA.EXE m /a+ /r+ /x+ /m C:\\IN\\100%%S *.*",
                            error,
                            "LHA.EXE s /a+ /m C:\\IN\\100%%S  ",
                            error,
                            "DEL C:\\IN\\100%%S.LZH  ",
                            error,
                        }),
                        Batch()));
  EXPECT_TRUE(SameBytes(
      LogLines({"Uncompressing C:\\IN\\100%S", "Creating New Archive C:\\IN\\100%S ",
                "Creating New Archive C:\\IN\\100%S ", "Creating New Archive C:\\IN\\100%S "}),
      Log()));
}

}  // namespace
}  // namespace vorlanx
