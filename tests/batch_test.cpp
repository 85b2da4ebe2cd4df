// The batch writer: command lines, their follow-ups, and the start.
#include "core/batch.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "tests/batch_compare.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using test::DosLines;
using test::SameBytes;

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current.FullDropFile = "C:\\IN\\DEMO.ZIP";
    ASSERT_TRUE(platform().Open(kBatchFile, "w+"));
  }
  std::string Batch() const { return plat.ReadFile("THEBATCH.BAT"); }
  test::TestPlatform plat;
};

// One call of each type, for each scanner family: the virus move's exit
// code is 4 for TBSCAN and 1 for the others.
TEST_F(BatchTest, EveryTypeForEveryScannerFamily) {
  struct Case {
    std::int16_t family;
    const char* virus_level;
  };
  for (const Case c :
       {Case{SCANNER_SCAN, "1"}, Case{SCANNER_FPROT, "1"}, Case{SCANNER_TBSCAN, "4"}}) {
    SCOPED_TRACE(c.family);
    ASSERT_TRUE(platform().Open(kBatchFile, "w+"));
    settings.VirusProgram = c.family;
    WriteBat("@DEL", "C:\\IN\\DEMO.ZIP", " ", FOLLOW_NONE);
    WriteBat("PKUNZIP.EXE -d -o", "C:\\IN\\DEMO", " ", FOLLOW_ERROR);
    WriteBat("TBSCAN.EXE ", " ad", " ", FOLLOW_VIRUS);
    WriteBat("X", "", "", 3);  // no such type: the command line alone
    EXPECT_TRUE(SameBytes("\r\n" + DosLines({
                                       "@DEL C:\\IN\\DEMO.ZIP  ",
                                       "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                                       "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                                       "TBSCAN.EXE   ad  ",
                                       std::string("@IF ERRORLEVEL == ") + c.virus_level +
                                           " MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
                                       "X  ",
                                   }),
                          Batch()));
  }
}

// The move lines name the dropped archive with its extension, whatever the
// command line names, and a '%' in it reaches the interpreter as one.
TEST_F(BatchTest, MoveLineNamesTheDroppedArchiveWithPercentDoubled) {
  current.FullDropFile = "C:\\IN\\100%.ZIP";
  WriteBat("ARJ.EXE m", "C:\\OUT\\NEW", "*.*", FOLLOW_ERROR);
  EXPECT_TRUE(
      SameBytes("\r\nARJ.EXE m C:\\OUT\\NEW *.*\r\n@IF ERRORLEVEL == 1 MOVE C:\\IN\\100%%.ZIP "
                "\\VORLANX\\ERROR",
                Batch()));
  EXPECT_EQ("C:\\A%%B%%%%", BatchPath("C:\\A%B%%"));
}

// Each call appends to what is there and adds no line break at the end.
TEST_F(BatchTest, AppendsToTheHeaderWithoutTrailingLineBreak) {
  plat.WriteFile("THEBATCH.BAT", "MD \\VORLANX");
  WriteBat("@DEL", "C:\\A.ARJ", " ", FOLLOW_NONE);
  EXPECT_TRUE(SameBytes("MD \\VORLANX\r\n@DEL C:\\A.ARJ  ", Batch()));
}

// A batch file that cannot be opened loses the line and nothing else.
TEST_F(BatchTest, UnopenableBatchFileLosesTheLineSilently) {
  std::remove(plat.Host("THEBATCH.BAT").c_str());
  plat.WriteFile("THEBATCH.BAT/keep", "");  // a directory in its place
  WriteBat("@DEL", "C:\\A.ARJ", " ", FOLLOW_ERROR);
  EXPECT_TRUE(plat.boxes.empty());
  EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT/keep"));
}

TEST_F(BatchTest, RunBatchStartsTheBatchAndReturnsZero) {
  EXPECT_EQ(0, RunBatch());
  EXPECT_EQ(std::vector<std::string>{"\\THEBATCH.BAT"}, plat.starts);
}

}  // namespace
}  // namespace vorlanx
