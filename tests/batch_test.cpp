// The batch writer: the header, the command lines and their follow-ups.
#include "core/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::DosLines;
using test::SameBytes;

// A drive that fills up: the batch file takes `room` more bytes, then a
// write stops short (what fits is written) and fails.
class FillingPlatform : public test::TestPlatform {
 public:
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    auto f = TestPlatform::Open(path, mode);
    if (!f || path != kBatchFile) return f;
    return std::make_unique<FillingFile>(std::move(f), room);
  }
  std::size_t room = SIZE_MAX;

 private:
  class FillingFile : public test::ForwardingFile {
   public:
    FillingFile(std::unique_ptr<File> inner, std::size_t& room)
        : ForwardingFile(std::move(inner)), room_(room) {}
    bool Write(const void* buf, std::size_t n) override {
      const std::size_t fits = std::min(n, room_);
      if (fits > 0 && !ForwardingFile::Write(buf, fits)) return false;
      room_ -= fits;
      return fits == n;
    }

   private:
    std::size_t& room_;
  };
};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.file.path = "C:\\IN\\DEMO.ZIP";
    ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
  }
  std::string Batch() const { return plat.ReadFile("THEBATCH.BAT"); }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
};

// The header replaces whatever batch was there, ends without a line break
// and is on the drive at once; the file handed back stays open for the
// drop's lines, which follow the header. A batch file that cannot be
// created is reported to the caller.
TEST_F(BatchTest, CreateBatchReplacesAnEarlierBatchAndStaysOpen) {
  plat.WriteFile("THEBATCH.BAT", "the batch of an earlier drop, longer than the header is\r\n");
  const std::string header = DosLines(test::BatchHeaderLines());
  run.batch.file = CreateBatch(plat);
  ASSERT_TRUE(run.batch.file);
  EXPECT_TRUE(SameBytes(header, Batch()));
  WriteBatchText(run, "MD \\QUIBTMP\\1");
  WriteBatchLine(run, {.command = "@DEL", .target = "C:\\IN\\DEMO.ZIP", .arguments = " "});
  WritePendingBatchLines(run);
  EXPECT_TRUE(run.batch.file->Flush());
  EXPECT_TRUE(SameBytes(header + "\r\nMD \\QUIBTMP\\1\r\n@DEL C:\\IN\\DEMO.ZIP  ", Batch()));
  EXPECT_TRUE(run.batch.whole);
  run.batch.file.reset();

  std::remove(plat.Host("THEBATCH.BAT").c_str());
  std::filesystem::create_directory(plat.Host("THEBATCH.BAT"));
  EXPECT_FALSE(CreateBatch(plat));
  EXPECT_TRUE(plat.messages.empty());
}

// One call of each follow-up, for each scanner family: the virus move's exit
// code is 4 for TBSCAN and 1 for the others.
TEST_F(BatchTest, EveryFollowUpForEveryScannerFamily) {
  struct Case {
    Scanner family;
    const char* virus_level;
  };
  for (const Case c :
       {Case{Scanner::kScan, "1"}, Case{Scanner::kFProt, "1"}, Case{Scanner::kTbscan, "4"}}) {
    SCOPED_TRACE(static_cast<int>(c.family));
    ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
    run.settings.scanner = c.family;
    WriteBatchLine(run, {.command = "@DEL", .target = "C:\\IN\\DEMO.ZIP", .arguments = " "});
    WriteBatchLine(run, {.command = "PKUNZIP.EXE -d -o",
                         .target = "C:\\IN\\DEMO",
                         .arguments = " ",
                         .follow_up = FollowUp::kError});
    WriteBatchLine(run, {.command = "TBSCAN.EXE ",
                         .target = " ad",
                         .arguments = " ",
                         .follow_up = FollowUp::kVirus});
    EXPECT_TRUE(
        SameBytes("\r\n" + DosLines({
                               "@DEL C:\\IN\\DEMO.ZIP  ",
                               "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                               "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR",
                               "TBSCAN.EXE   ad  ",
                               std::string("@IF ERRORLEVEL == ") + c.virus_level +
                                   " MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\VIRUS",
                           }),
                  Batch()));
  }
}

// The move lines name the dropped archive with its extension, whatever the
// command line names, and a '%' in it reaches the interpreter as one. The
// parts of the command line are written as the caller made them: doubling
// them is the caller's task, and doing it twice would break the paths.
TEST_F(BatchTest, MoveLineNamesTheDroppedArchiveWithPercentDoubled) {
  run.file.path = "C:\\IN\\100%.ZIP";
  WriteBatchLine(run, {.command = "ARJ.EXE m",
                       .target = "C:\\OUT\\50%%",
                       .arguments = "*.*",
                       .follow_up = FollowUp::kError});
  EXPECT_TRUE(
      SameBytes("\r\nARJ.EXE m C:\\OUT\\50%% *.*\r\n@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%.ZIP "
                "C:\\VORLANX\\ERROR",
                Batch()));
}

// Doubling: every '%' becomes two, runs of them included, and nothing
// else changes; the view is the text itself when it has none.
TEST(BatchText, DoublePercents) {
  const struct {
    const char* text;
    const char* doubled;
  } cases[] = {
      {"C:\\A%B%%", "C:\\A%%B%%%%"},
      {"%", "%%"},
      {"%START", "%%START"},
      {"END%", "END%%"},
      {"C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ZIP"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.doubled, DoublePercents(c.text));
    std::string made;
    const std::string_view text = c.text;
    const std::string_view view = DoublePercentsView(text, made);
    EXPECT_EQ(c.doubled, view);
    // Without a '%' no copy is made.
    if (text.find('%') == std::string_view::npos) {
      EXPECT_EQ(text.data(), view.data());
    }
  }
}

// Named placeholders: each occurrence of a name takes its value, in any
// part and as often as it stands there; a value is put in whole and never
// read again (a '$' or a '%' in a path stays as it is); a '$' that begins
// no given name stays; of two names that begin alike, the one listed first
// is tried first.
TEST(BatchText, FillPlaceholders) {
  const Placeholder archive_and_comment[] = {{"$Archive", "C:\\IN\\DEMO"},
                                             {"$CommentFile", "C:\\COMMENT"}};
  const Placeholder value_with_names[] = {{"$Archive", "C:\\$CommentFile\\50%"},
                                          {"$CommentFile", "X"}};
  const Placeholder longer_first[] = {{"$ArchiveName", "LONG"}, {"$Archive", "SHORT"}};
  const struct {
    const char* what;
    const char* pattern;
    std::span<const Placeholder> fill;
    const char* filled;
  } cases[] = {
      {"alone", "$Archive", archive_and_comment, "C:\\IN\\DEMO"},
      {"with text after it", "$Archive.LZH", archive_and_comment, "C:\\IN\\DEMO.LZH"},
      {"two names in one part", "$Archive < $CommentFile", archive_and_comment,
       "C:\\IN\\DEMO < C:\\COMMENT"},
      {"glued to a switch", "-z$CommentFile", archive_and_comment, "-zC:\\COMMENT"},
      {"twice", "$Archive $Archive", archive_and_comment, "C:\\IN\\DEMO C:\\IN\\DEMO"},
      {"values are not read again", "$Archive", value_with_names, "C:\\$CommentFile\\50%"},
      {"an unknown name stays", "$Arch $$ 5$", archive_and_comment, "$Arch $$ 5$"},
      {"a '%s' is no placeholder", "%s *.*", archive_and_comment, "%s *.*"},
      {"nothing to fill", "$Archive", {}, "$Archive"},
      {"the longer name first", "$ArchiveName $Archive", longer_first, "LONG SHORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.filled, FillPlaceholders(c.pattern, c.fill));
  }
}

// The interpreter's own commands, in any case, run no program; the ones
// the batch runs as programs (MOVE, the archivers) are none of them.
TEST(BatchText, InterpreterCommands) {
  for (const char* word : {"CD", "cd", "Del", "GOTO", "IF", "MD", "RD", "ECHO", "LOADHIGH"}) {
    EXPECT_TRUE(IsInterpreterCommand(word)) << word;
  }
  for (const char* word : {"MOVE", "PKZIP", "ARJ.EXE", "C:\\CD", "CDX", "", "DE"}) {
    EXPECT_FALSE(IsInterpreterCommand(word)) << word;
  }
}

// A line's placeholders are filled in its target and arguments only, never
// in its command, and only when the line gives them: a scanner's switches
// from the configuration are written as they stand, '$' and all. A line
// guarded by a file runs only while the file is there.
TEST_F(BatchTest, PlaceholdersAndTheFileALineNeeds) {
  const Placeholder fill[] = {{"$Archive", "C:\\IN\\50%%"}, {"$CommentFile", "C:\\NOTE"}};
  WriteBatchLine(run, {.command = "PKZIP -z",
                       .target = "$Archive",
                       .arguments = "< $CommentFile",
                       .fill = fill,
                       .only_if_exists = "C:\\NOTE"});
  WriteBatchLine(run, {.command = "DEL", .target = "$Archive.LZH", .arguments = " ", .fill = fill});
  WriteBatchLine(run, {.command = "SCAN$Archive.EXE", .target = "$Archive", .arguments = " "});
  EXPECT_TRUE(SameBytes("\r\n" + DosLines({
                                     "@IF EXIST C:\\NOTE PKZIP -z C:\\IN\\50%% < C:\\NOTE",
                                     "DEL C:\\IN\\50%%.LZH  ",
                                     "SCAN$Archive.EXE $Archive  ",
                                 }),
                        Batch()));
}

// Each call appends to what is there and adds no line break at the end.
TEST_F(BatchTest, AppendsToTheHeaderWithoutTrailingLineBreak) {
  plat.WriteFile("THEBATCH.BAT", "MD \\VORLANX");
  WriteBatchLine(run, {.command = "@DEL", .target = "C:\\A.ARJ", .arguments = " "});
  EXPECT_TRUE(SameBytes("MD \\VORLANX\r\n@DEL C:\\A.ARJ  ", Batch()));
}

// A batch file that cannot be opened loses the line, shows nothing itself,
// and marks the batch as not whole, so that it is never started.
TEST_F(BatchTest, UnopenableBatchFileMarksTheBatchNotWhole) {
  std::remove(plat.Host("THEBATCH.BAT").c_str());
  plat.WriteFile("THEBATCH.BAT/keep", "");  // a directory in its place
  ASSERT_TRUE(run.batch.whole);
  WriteBatchLine(
      run,
      {.command = "@DEL", .target = "C:\\A.ARJ", .arguments = " ", .follow_up = FollowUp::kError});
  EXPECT_FALSE(run.batch.whole);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT/keep"));
}

// Every write of the batch is checked: the header's, a command line's (its
// follow-up included) and a text line's, to the file opened for the line
// or to the one a drop holds open. A write that stops short, even by its
// last byte, marks the batch as not whole; one that fits leaves it whole.
TEST(BatchWrites, AWriteCutShortMarksTheBatchNotWhole) {
  const std::string header = DosLines(test::BatchHeaderLines());
  {
    FillingPlatform plat;
    plat.room = header.size() - 1;
    EXPECT_FALSE(CreateBatch(plat));
    plat.room = header.size();
    EXPECT_TRUE(CreateBatch(plat));
  }
  // "\r\nPKUNZIP.EXE -d -o C:\IN\DEMO.ZIP  " and its follow-up line.
  const std::string line = "\r\nPKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ";
  const std::string follow_up = "\r\n@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR";
  struct Case {
    const char* what;
    std::size_t room;
    bool text;  // WriteBatchText instead of WriteBatchLine
    bool whole;
  };
  const Case cases[] = {
      {"the command line fits", line.size() + follow_up.size(), false, true},
      {"its follow-up is cut by a byte", line.size() + follow_up.size() - 1, false, false},
      {"nothing fits", 0, false, false},
      {"a text line fits", line.size(), true, true},
      {"a text line is cut by a byte", line.size() - 1, true, false},
  };
  for (const Case& c : cases) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (held ? ", the batch held open" : ""));
      FillingPlatform plat;
      vorlanx::Run run{plat};
      run.file.path = "C:\\IN\\DEMO.ZIP";
      ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
      if (held) run.batch.file = plat.Open(kBatchFile, "at");
      plat.room = c.room;
      if (c.text) {
        WriteBatchText(run, line.substr(2));
      } else {
        WriteBatchLine(run, {.command = "PKUNZIP.EXE -d -o",
                             .target = "C:\\IN\\DEMO.ZIP",
                             .arguments = " ",
                             .follow_up = FollowUp::kError});
      }
      // Lines for a held batch are gathered, and handed over in one piece.
      if (held) WritePendingBatchLines(run);
      EXPECT_EQ(c.whole, run.batch.whole);
      if (held) {
        EXPECT_TRUE(run.batch.file->Flush());
      }
      run.batch.file.reset();
      EXPECT_EQ(std::min(c.room, (c.text ? line : line + follow_up).size()),
                plat.ReadFile("THEBATCH.BAT").size());
    }
  }
}

// A program the batch runs is named by the full DOS path DOS will run it
// from, so that no file an archive brought into the work folder can stand
// in for it: found along the DOS path (the tools drive Y: first, where
// MOVE.COM is), with .COM, .EXE or .BAT added to a bare name. A program DOS
// would not find, or finds first as a file it cannot run (an empty .COM, an
// .EXE without MZ), keeps its name: the preflight then refuses the batch.
// The interpreter's own commands stay as they are, even beside a program
// of the same name. The '@' stays in front, the switches behind, and a '%'
// is doubled. A .BAT is run with CALL, so that the batch goes on after it.
TEST(BatchCommandTest, ProgramsByTheirFullPath) {
  test::TestPlatform plat;
  const std::string tools = test::MakeTemporaryDirectory("vorlanx-tools");
  std::ofstream(tools + "/MOVE.COM", std::ios::binary) << "\xC3";  // RET
  plat.SetDosPrograms("C:\\ARC;C:\\BIN", tools);
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/PKZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/ZM.EXE", "ZM" + test::DosExe().substr(2));
  plat.WriteFile("ARC/ICE.BAT", "@C:\\ARC\\LHA.EXE %1 %2\r\n");
  plat.WriteFile("TBAV/SCAN.BAT", "@C:\\TBAV\\TBSCAN.EXE %1\r\n");
  plat.WriteFile("ARC/TOOL.COM", "\xC3");
  plat.WriteFile("ARC/TOOL.EXE", test::DosExe());
  plat.WriteFile("ARC/EMPTY.COM", "");
  plat.WriteFile("ARC/NOMZ.EXE", "no program");
  plat.WriteFile("ARC/SHADOW.EXE", "no program");  // found first: DOS cannot run it
  plat.WriteFile("BIN/SHADOW.EXE", test::DosExe());
  plat.WriteFile("BIN/LHA.EXE", test::DosExe());
  plat.WriteFile("ARC/100%.EXE", test::DosExe());
  plat.WriteFile("ARC/DEL.COM", "\xC3");
  plat.WriteFile("ARC/MD.EXE", test::DosExe());
  plat.WriteFile("TBAV/TBSCAN.EXE", test::DosExe());
  vorlanx::Run run{plat};
  struct Case {
    const char* command;
    const char* batch;  // as the batch names it
  };
  const Case cases[] = {
      {"PKUNZIP.EXE -d -o", "C:\\ARC\\PKUNZIP.EXE -d -o"},
      {"@PKZIP -z", "@C:\\ARC\\PKZIP.EXE -z"},
      {"ZM.EXE x", "C:\\ARC\\ZM.EXE x"},
      {"TOOL", "C:\\ARC\\TOOL.COM"},
      {"LHA.EXE m", "C:\\BIN\\LHA.EXE m"},
      {"MOVE", "Y:\\MOVE.COM"},
      {"@MOVE", "@Y:\\MOVE.COM"},
      {"TBSCAN.EXE ", "TBSCAN.EXE "},
      {"C:\\TBAV\\TBSCAN.EXE", "C:\\TBAV\\TBSCAN.EXE"},
      {"\\TBAV\\TBSCAN.EXE ", "C:\\TBAV\\TBSCAN.EXE "},
      {"100%.EXE -x", "C:\\ARC\\100%%.EXE -x"},
      {"ARJ.EXE m -a+", "ARJ.EXE m -a+"},
      {"EMPTY.COM x", "EMPTY.COM x"},
      {"NOMZ.EXE x", "NOMZ.EXE x"},
      {"SHADOW.EXE", "SHADOW.EXE"},
      {"DEL C:\\A.ZIP", "DEL C:\\A.ZIP"},
      {"md \\QUIBTMP", "md \\QUIBTMP"},
      {"@IF EXIST C:\\A DEL C:\\A", "@IF EXIST C:\\A DEL C:\\A"},
      // A .BAT is called: run without CALL it would end the batch.
      {"ICE x", "CALL C:\\ARC\\ICE.BAT x"},
      {"@ICE.BAT x", "@CALL C:\\ARC\\ICE.BAT x"},
      {"C:\\TBAV\\SCAN.BAT ad", "CALL C:\\TBAV\\SCAN.BAT ad"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.batch, BatchCommand(run, c.command)) << c.command;

  // Without the tools drive DOS finds no MOVE.
  vorlanx::Run without_tools{plat};
  plat.SetDosPrograms("C:\\ARC", "");
  EXPECT_EQ("MOVE", BatchCommand(without_tools, "MOVE"));
  fs::remove_all(tools);
}

// A called .BAT may leave the batch on another drive or in another folder
// (a wrapper that runs "C:" and "CD \TBAV" before its program): the lines
// after it go back to the archive's drive W: and its root before anything
// that works there, the follow-ups among them. A program that is no .BAT
// is followed by its follow-ups alone.
TEST(BatchCommandTest, ACalledBatchFileIsFollowedByTheArchivesDriveAndRoot) {
  test::TestPlatform plat;
  plat.SetDosPrograms("C:\\ARC", "");
  plat.WriteFile("ARC/ICE.BAT", "@C:\\ARC\\LHA.EXE %1 %2\r\n");
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("TBAV/SCAN.BAT", "@C:\r\nCD \\TBAV\r\nC:\\TBAV\\TBSCAN.COM %1\r\n");
  struct Case {
    const char* what;
    BatchLine line;
    std::vector<std::string> batch;  // the lines written
  };
  const Case cases[] = {
      {"a scanner",
       {.command = "C:\\TBAV\\SCAN.BAT", .target = " ad", .follow_up = FollowUp::kVirus},
       {"CALL C:\\TBAV\\SCAN.BAT  ad ", "W:", "CD \\",
        "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\VIRUS"}},
      {"an extractor",
       {.command = "ICE x", .target = "C:\\IN\\DEMO.ZIP", .follow_up = FollowUp::kError},
       {"CALL C:\\ARC\\ICE.BAT x C:\\IN\\DEMO.ZIP ", "W:", "CD \\",
        "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR"}},
      {"a comment line",
       {.command = "ICE c", .target = "C:\\IN\\DEMO", .only_if_exists = "C:\\COMMENT"},
       {"@IF EXIST C:\\COMMENT CALL C:\\ARC\\ICE.BAT c C:\\IN\\DEMO ", "W:", "CD \\"}},
      {"no .BAT",
       {.command = "PKUNZIP -d", .target = "C:\\IN\\DEMO.ZIP", .follow_up = FollowUp::kError},
       {"C:\\ARC\\PKUNZIP.EXE -d C:\\IN\\DEMO.ZIP ",
        "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP C:\\VORLANX\\ERROR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plat.Open(kBatchFile, "w+"));
    vorlanx::Run run{plat};
    run.settings.scanner = Scanner::kScan;
    run.file.path = "C:\\IN\\DEMO.ZIP";
    WriteBatchLine(run, c.line);
    EXPECT_TRUE(SameBytes("\r\n" + DosLines(c.batch), plat.ReadFile("THEBATCH.BAT")));
  }
}

}  // namespace
}  // namespace vorlanx
