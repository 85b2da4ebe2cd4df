// The run log and the error messages.
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/batch_compare.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::Message;
using test::SameBytes;

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { run.settings.log_file = "C:\\VORLANX.LOG"; }
  std::string Log() const { return plat.ReadFile("VORLANX.LOG"); }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
};

const std::string kBanner7March1995 =
    "\r\n\r\n \xC4\xC4\xC4 VORLANX \xC4\xC4\xC4\xC4\xC4 Archive \xC4"
    "Converter \xC4 begun \xC4"
    "3/7/1995\r\n\r\n";

// The banner's bytes replace an earlier run's log; then lines that keep the
// start-up date even after midnight, with every field two digits wide and
// the year whole.
TEST_F(LogTest, BannerAndLinesAcrossMidnight) {
  plat.WriteFile("VORLANX.LOG", "an earlier run");
  plat.clock = {1995, 3, 7, 23, 59, 58};
  WriteLogBanner(run);
  WriteLogLine(run, "Uncompressing C:\\IN\\DEMO");
  plat.clock = {1995, 3, 8, 0, 0, 5};
  WriteLogLine(run, "Creating New Archive C:\\IN\\DEMO ");
  EXPECT_TRUE(SameBytes(kBanner7March1995 +
                            "\r\n 03/07/1995 23:59:58  Uncompressing C:\\IN\\DEMO "
                            "\r\n 03/07/1995 00:00:05  Creating New Archive C:\\IN\\DEMO  ",
                        Log()));
}

TEST_F(LogTest, LogOffTouchesNoFile) {
  plat.WriteFile("VORLANX.LOG", "kept");
  run.settings.write_log = false;
  WriteLogBanner(run);
  WriteLogLine(run, "Uncompressing C:\\X");
  EXPECT_EQ("kept", Log());
}

TEST_F(LogTest, UnopenableLogLosesTheLineSilently) {
  run.settings.log_file = "C:\\NO\\SUCH\\DIR\\VORLANX.LOG";
  WriteLogBanner(run);
  WriteLogLine(run, "Uncompressing C:\\X");
  EXPECT_TRUE(plat.messages.empty());
}

// A link as the log could point anywhere, outside drive C: too: one
// message, and neither the banner nor a line reaches its target, be it a
// file or nothing yet.
TEST_F(LogTest, SymbolicLinkAsTheLogIsNeverWrittenThrough) {
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  struct Case {
    const char* what;
    bool target_exists;
  };
  for (const Case c : {Case{"to a file", true}, Case{"dangling", false}}) {
    SCOPED_TRACE(c.what);
    plat.messages.clear();
    const std::string target = outside + "/TARGET.TXT";
    fs::remove(target);
    if (c.target_exists) std::ofstream(target) << "not the log";
    fs::remove(plat.Host("VORLANX.LOG"));
    fs::create_symlink(target, plat.Host("VORLANX.LOG"));

    WriteLogBanner(run);
    WriteLogLine(run, "Uncompressing C:\\X");

    EXPECT_EQ((std::vector<Message>{
                  {"Error",
                   "The log file C:\\VORLANX.LOG is a symbolic link: Vorlanx writes its log only "
                   "as a file of drive C: itself, so no log is written",
                   Severity::kError},
              }),
              plat.messages);
    EXPECT_EQ(c.target_exists, fs::exists(target));
    if (c.target_exists) {
      EXPECT_EQ("not the log", plat.ReadFile("VORLANX.LOG"));
    }
    EXPECT_TRUE(fs::is_symlink(plat.Host("VORLANX.LOG")));
  }
  fs::remove_all(outside);
}

// A fatal message shows the same text twice, "Aborting Vorlanx" first;
// both with the stop icon.
TEST_F(LogTest, ErrorMessageSequences) {
  ReportError(plat, "Cannot open main processing batch file", true);
  ReportError(plat, "Could not change to root directory");
  EXPECT_EQ((std::vector<Message>{
                {"Aborting Vorlanx", "Cannot open main processing batch file", Severity::kError},
                {"Error", "Cannot open main processing batch file", Severity::kError},
                {"Error", "Could not change to root directory", Severity::kError},
            }),
            plat.messages);
}

}  // namespace
}  // namespace vorlanx
