// The run log and the error messages.
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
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

// The log of a run on the day before: its banner and one line.
const std::string kEarlierLog =
    "\r\n\r\n \xC4\xC4\xC4 VORLANX \xC4\xC4\xC4\xC4\xC4 Archive \xC4"
    "Converter \xC4 begun \xC4"
    "3/6/1995\r\n\r\n\r\n 03/06/1995 18:00:00  Uncompressing C:\\IN\\OLD ";

// The banner's bytes replace an earlier run's log; then lines that keep the
// start-up date even after midnight, with every field two digits wide and
// the year whole.
TEST_F(LogTest, BannerAndLinesAcrossMidnight) {
  plat.WriteFile("VORLANX.LOG", kEarlierLog);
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

// Neither a second name of the log (a hard link: a copy of the drive, a
// file outside) nor a folder of its path that leads out of drive C: is
// written through: the banner and the lines reach the drive's own file,
// or nothing.
TEST_F(LogTest, NeverWrittenThroughASecondNameOrALinkedFolder) {
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  std::ofstream(outside + "/SECOND.LOG", std::ios::binary) << kEarlierLog;
  fs::create_hard_link(outside + "/SECOND.LOG", plat.Host("VORLANX.LOG"));
  WriteLogBanner(run);
  WriteLogLine(run, "Uncompressing C:\\X");
  std::ifstream second(outside + "/SECOND.LOG", std::ios::binary);
  EXPECT_EQ(kEarlierLog, std::string(std::istreambuf_iterator<char>(second), {}));
  EXPECT_EQ(kBanner7March1995 + "\r\n 03/07/1995 09:05:01  Uncompressing C:\\X ", Log());

  fs::create_directory_symlink(outside, plat.Host("OUT"));
  run.settings.log_file = "C:\\OUT\\VORLANX.LOG";
  WriteLogBanner(run);
  WriteLogLine(run, "Uncompressing C:\\X");
  EXPECT_FALSE(fs::exists(outside + "/VORLANX.LOG"));
  EXPECT_TRUE(plat.messages.empty());  // as for a log that cannot be made
  fs::remove_all(outside);
}

// The banner empties the file it is written to: only one that is missing,
// empty or an earlier log (it begins with the banner's bytes), and none
// the run uses for something else. Any other is refused with one message,
// stays as it was to its last byte (a missing one is not made), and no
// line of the run reaches it; the next banner asks again. The files that
// are refused by their names are empty or missing here, so that the names
// alone refuse them.
TEST_F(LogTest, TheBannerEmptiesNothingButAnEarlierLog) {
  run.settings.comment_file = "C:\\COMMENT";
  plat.WriteFile("VORLANX.CFG", "");
  const std::string config_found = plat.Host("CFG/VORLANX.CFG");  // as the start-up search names it
  plat.FileSystem().AllowHostPath(config_found);
  struct Case {
    std::string log_file;              // the LOG FILE LOCATION
    std::string relative;              // the file it names, under drive C:
    std::optional<std::string> bytes;  // what that file holds; none: it is missing
    std::string why;                   // why it is refused; "" when the banner is written
    std::string config_file = "C:\\VORLANX.CFG";
  };
  const std::string work_folder = "it lies in a work folder of Vorlanx";
  const std::string other = "it holds something else than a log of Vorlanx";
  const Case cases[] = {
      {"C:\\VORLANX.LOG", "VORLANX.LOG", std::nullopt, ""},
      {"C:\\THEBATCH.BAT", "THEBATCH.BAT", std::nullopt, "it is the batch file"},
      {"C:\\VORLANX.LOG", "VORLANX.LOG", "", ""},
      {"\\THEBATCH.BAT", "THEBATCH.BAT", "", "it is the batch file"},
      {"C:\\VORLANX.LOG", "VORLANX.LOG", kEarlierLog, ""},
      {"c:\\thebatch.bat", "THEBATCH.BAT", "", "it is the batch file"},
      {"C:/THEBATCH.BAT", "THEBATCH.BAT", "", "it is the batch file"},
      {"C:THEBATCH.BAT", "THEBATCH.BAT", "", "it is the batch file"},
      {"\\vorlanx.cfg", "VORLANX.CFG", "", "it is the configuration file"},
      {"C:\\CFG\\VORLANX.CFG", "CFG/VORLANX.CFG", "", "it is the configuration file", config_found},
      {"C:\\COMMENT", "COMMENT", "", "it is the comment file"},
      {"C:\\QUIBTMP\\1", "QUIBTMP/1", std::nullopt, work_folder},
      {"\\vorlanx\\error\\x.log", "VORLANX/ERROR/X.LOG", std::nullopt, work_folder},
      {"C:\\VORLANX\\NOCOMENT.TXT", "VORLANX/NOCOMENT.TXT", "", work_folder},
      {"C:\\NOTES.TXT", "NOTES.TXT", "an earlier run", other},
      {"C:\\IN\\DEMO.ZIP", "IN/DEMO.ZIP", test::Zip2(), other},
      {"C:\\NOTES.TXT", "NOTES.TXT", "x" + kEarlierLog, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log_file + (c.bytes ? " holding " + test::Visible(*c.bytes) : ", missing"));
    plat.messages.clear();
    for (const char* folder : {"QUIBTMP", "VORLANX"}) fs::remove_all(plat.Host(folder));
    fs::remove(plat.Host(c.relative));
    if (c.bytes) plat.WriteFile(c.relative, *c.bytes);
    run.settings.log_file = c.log_file;
    run.settings.config_file = c.config_file;

    WriteLogBanner(run);
    WriteLogLine(run, "Uncompressing C:\\IN\\DEMO");

    if (c.why.empty()) {
      EXPECT_TRUE(plat.messages.empty());
      EXPECT_TRUE(
          SameBytes(kBanner7March1995 + "\r\n 03/07/1995 09:05:01  Uncompressing C:\\IN\\DEMO ",
                    plat.ReadFile(c.relative)));
      continue;
    }
    EXPECT_EQ((std::vector<Message>{{"Error",
                                     "The log file " + c.log_file + " is not written: " + c.why +
                                         ". Choose another LOG FILE LOCATION in VORLANX.CFG.",
                                     Severity::kError}}),
              plat.messages);
    EXPECT_TRUE(run.settings.write_log);  // the settings stay as they were read
    EXPECT_EQ(c.bytes.has_value(), fs::exists(plat.Host(c.relative)));
    if (c.bytes) {
      EXPECT_TRUE(SameBytes(*c.bytes, plat.ReadFile(c.relative)));
    }
  }
}

// Every spelling DOS reads as the batch file or a path in a work folder is
// refused as such: '/' separates as '\' does (a path of the
// configuration is a DOS path, whatever it begins with), and "." and ".."
// lead where they lead; a missing or empty file named so is refused all
// the same, before the banner could go into the batch file or a work
// folder.
TEST_F(LogTest, EverySpellingOfARefusedPathIsRefused) {
  struct Case {
    const char* log_file;
    const char* relative;  // the file it names, under drive C:, missing
    const char* why;
  };
  const Case cases[] = {
      {"/THEBATCH.BAT", "THEBATCH.BAT", "it is the batch file"},
      {"C:\\IN\\..\\THEBATCH.BAT", "THEBATCH.BAT", "it is the batch file"},
      {"C:\\.\\THEBATCH.BAT", "THEBATCH.BAT", "it is the batch file"},
      {"/QUIBTMP/X.LOG", "QUIBTMP/X.LOG", "it lies in a work folder of Vorlanx"},
      {"C:\\IN\\..\\VORLANX\\X.LOG", "VORLANX/X.LOG", "it lies in a work folder of Vorlanx"},
  };
  fs::create_directories(plat.Host("IN"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log_file);
    plat.messages.clear();
    for (const char* folder : {"QUIBTMP", "VORLANX"}) fs::create_directories(plat.Host(folder));
    fs::remove(plat.Host(c.relative));
    run.settings.log_file = c.log_file;
    WriteLogBanner(run);
    WriteLogLine(run, "Uncompressing C:\\IN\\DEMO");
    EXPECT_EQ(
        (std::vector<Message>{{"Error",
                               std::string("The log file ") + c.log_file + " is not written: " +
                                   c.why + ". Choose another LOG FILE LOCATION in VORLANX.CFG.",
                               Severity::kError}}),
        plat.messages);
    EXPECT_FALSE(fs::exists(plat.Host(c.relative)));
  }
}

// A fatal message shows the same text twice: first as the fatal box
// "Aborting Vorlanx", then as an error.
TEST_F(LogTest, ErrorMessageSequences) {
  ReportError(plat, "Cannot open main processing batch file", true);
  ReportError(plat, "Could not change to root directory");
  EXPECT_EQ((std::vector<Message>{
                {"Aborting Vorlanx", "Cannot open main processing batch file", Severity::kFatal},
                {"Error", "Cannot open main processing batch file", Severity::kError},
                {"Error", "Could not change to root directory", Severity::kError},
            }),
            plat.messages);
}

}  // namespace
}  // namespace vorlanx
