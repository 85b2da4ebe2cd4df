// The run log and the error boxes.
#include "core/log.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "tests/batch_compare.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using test::Box;
using test::SameBytes;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { settings.LogFile = "C:\\VORLANX.LOG"; }
  std::string Log() const { return plat.ReadFile("VORLANX.LOG"); }
  test::TestPlatform plat;
};

const std::string kBanner7March1995 =
    "\r\n\r\n \xC4\xC4\xC4 VORLANX \xC4\xC4\xC4\xC4\xC4 Archive \xC4"
    "Converter \xC4 begun \xC4"
    "3/7/1995\r\n\r\n";

// The banner's bytes, then lines that keep the start-up date even after
// midnight, with every field two digits wide and the year whole.
TEST_F(LogTest, BannerAndLinesAcrossMidnight) {
  plat.WriteFile("VORLANX.LOG", "an earlier run");
  plat.clock = {1995, 3, 7, 23, 59, 58};
  LogBanner();
  LogWrite("Uncompressing C:\\IN\\DEMO");
  plat.clock = {1995, 3, 8, 0, 0, 5};
  LogWrite("Creating New Archive C:\\IN\\DEMO ");
  EXPECT_TRUE(SameBytes(kBanner7March1995 +
                            "\r\n 03/07/1995 23:59:58  Uncompressing C:\\IN\\DEMO "
                            "\r\n 03/07/1995 00:00:05  Creating New Archive C:\\IN\\DEMO  ",
                        Log()));
}

// A message formed in the log's own line buffer is logged intact.
TEST_F(LogTest, MessageInTheLineBufferIsKept) {
  LogBanner();
  text.Extras = "C:\\IN\\DEMO is -AV Stamped";
  LogWrite(text.Extras);
  EXPECT_TRUE(SameBytes(
      kBanner7March1995 + "\r\n 03/07/1995 09:05:01  C:\\IN\\DEMO is -AV Stamped ", Log()));
}

TEST_F(LogTest, LogOffTouchesNoFile) {
  plat.WriteFile("VORLANX.LOG", "kept");
  settings.UseLog = 0;
  LogBanner();
  LogWrite("Uncompressing C:\\X");
  EXPECT_EQ("kept", Log());
}

TEST_F(LogTest, UnopenableLogLosesTheLineSilently) {
  settings.LogFile = "C:\\NO\\SUCH\\DIR\\VORLANX.LOG";
  LogBanner();
  LogWrite("Uncompressing C:\\X");
  EXPECT_TRUE(plat.boxes.empty());
}

// A fatal message shows the same text twice, "Aborting Vorlanx" first;
// both boxes belong to the main window and carry the hand icon.
TEST_F(LogTest, ErrorBoxSequences) {
  hWnd = 42;
  ErrorMsg("Cannot open main processing batch file", 1);
  ErrorMsg("Could not change to root directory", 0);
  const unsigned hand = MB_OK | MB_ICONHAND;
  EXPECT_EQ((std::vector<Box>{
                {42, "Cannot open main processing batch file", "Aborting Vorlanx", hand},
                {42, "Cannot open main processing batch file", "Error", hand},
                {42, "Could not change to root directory", "Error", hand},
            }),
            plat.boxes);
}

}  // namespace
}  // namespace vorlanx
