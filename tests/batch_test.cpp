// The batch writer: the header, the command lines and their follow-ups.
#include "core/batch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using test::DosLines;
using test::SameBytes;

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

// The header replaces whatever batch was there, and ends without a line
// break; a batch file that cannot be created is reported to the caller.
TEST_F(BatchTest, HeaderReplacesAnEarlierBatch) {
  plat.WriteFile("THEBATCH.BAT", "the batch of an earlier drop, longer than the header is\r\n");
  ASSERT_TRUE(WriteBatchHeader(plat));
  EXPECT_TRUE(SameBytes(DosLines(test::BatchHeaderLines()), Batch()));

  std::remove(plat.Host("THEBATCH.BAT").c_str());
  std::filesystem::create_directory(plat.Host("THEBATCH.BAT"));
  EXPECT_FALSE(WriteBatchHeader(plat));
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
    WriteBatchLine(run, "@DEL", "C:\\IN\\DEMO.ZIP", " ", FollowUp::kNone);
    WriteBatchLine(run, "PKUNZIP.EXE -d -o", "C:\\IN\\DEMO", " ", FollowUp::kError);
    WriteBatchLine(run, "TBSCAN.EXE ", " ad", " ", FollowUp::kVirus);
    EXPECT_TRUE(SameBytes("\r\n" + DosLines({
                                       "@DEL C:\\IN\\DEMO.ZIP  ",
                                       "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                                       "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                                       "TBSCAN.EXE   ad  ",
                                       std::string("@IF ERRORLEVEL == ") + c.virus_level +
                                           " MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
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
  WriteBatchLine(run, "ARJ.EXE m", "C:\\OUT\\50%%", "*.*", FollowUp::kError);
  EXPECT_TRUE(
      SameBytes("\r\nARJ.EXE m C:\\OUT\\50%% *.*\r\n@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%.ZIP "
                "\\VORLANX\\ERROR",
                Batch()));
  EXPECT_EQ("C:\\A%%B%%%%", BatchPath("C:\\A%B%%"));
}

// Each call appends to what is there and adds no line break at the end.
TEST_F(BatchTest, AppendsToTheHeaderWithoutTrailingLineBreak) {
  plat.WriteFile("THEBATCH.BAT", "MD \\VORLANX");
  WriteBatchLine(run, "@DEL", "C:\\A.ARJ", " ", FollowUp::kNone);
  EXPECT_TRUE(SameBytes("MD \\VORLANX\r\n@DEL C:\\A.ARJ  ", Batch()));
}

// A batch file that cannot be opened loses the line and nothing else.
TEST_F(BatchTest, UnopenableBatchFileLosesTheLineSilently) {
  std::remove(plat.Host("THEBATCH.BAT").c_str());
  plat.WriteFile("THEBATCH.BAT/keep", "");  // a directory in its place
  WriteBatchLine(run, "@DEL", "C:\\A.ARJ", " ", FollowUp::kError);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT/keep"));
}

}  // namespace
}  // namespace vorlanx
