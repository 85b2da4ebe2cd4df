// vorlanx-drop as a user runs it: a drive C: of its own, its exit codes and
// its output formats.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using test::ProgramResult;
using test::RunProgram;

class ConsoleTest : public ::testing::Test {
 protected:
  // The archivers the batches of these tests name, as programs DOS can
  // run, on the DOS path: a batch written with --no-run would start.
  void SetUp() override {
    plat.WriteFile(".config/vorlanx/platform.ini",
                   "[drives]\nC = " + plat.FileSystem().DriveDir() + "\n[dos]\npath = C:\\ARC\n");
    for (const char* program : {"PKUNZIP.EXE", "PKZIP.EXE", "ARJ.EXE", "LHA.EXE"}) {
      plat.WriteFile(std::string("ARC/") + program, test::DosExe());
    }
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  }
  // The line that names the configuration file read.
  std::string Named(const std::string& relative) const {
    return "Configuration: " + plat.Host(relative) + "\n";
  }
  // Runs vorlanx-drop with `args`; `launcher` (e.g. env and its options)
  // goes in front of it.
  ProgramResult Drop(std::vector<std::string> args, std::vector<std::string> launcher = {}) {
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    args.insert(args.begin(), launcher.begin(), launcher.end());
    return RunProgram(args, plat.FileSystem().DriveDir(),
                      {"XDG_CONFIG_HOME=" + plat.Host(".config")});
  }
  test::TestPlatform plat;  // for its drive directory only
};

TEST_F(ConsoleTest, BadUsageExitsWithTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"--frobnicate", "IN/DEMO.ZIP"},
           {"--no-run", "--wait", "IN/DEMO.ZIP"},
           {"--identify"},
           {"--show-settings", "IN/DEMO.ZIP"},
           {"--identify", "--no-run", "IN/DEMO.ZIP"},
       }) {
    const ProgramResult r = Drop(args);
    EXPECT_EQ(2, r.status) << testing::PrintToString(args);
    EXPECT_NE(std::string::npos, r.err.find("vorlanx-drop --help"));
  }
  EXPECT_FALSE(std::filesystem::exists(plat.Host("THEBATCH.BAT")));
}

TEST_F(ConsoleTest, HelpAndVersion) {
  const ProgramResult help = Drop({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0U, help.out.find("Usage: vorlanx-drop"));
  const ProgramResult version = Drop({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(0U, version.out.find("vorlanx-drop "));
}

// One line per file, CODE WORD PATH, with the path as given; nothing written.
TEST_F(ConsoleTest, IdentifyPrintsOneLinePerFile) {
  plat.WriteFile("IN/NOTES.TXT", "plain text");
  plat.WriteFile("IN/X.DAT",
                 std::string("HA\x01\x00\x21\x11\x00\x00\x00", 9) + std::string(30, '\0'));
  plat.WriteFile("IN/OLD.ARJ", "");
  const ProgramResult r = Drop(
      {"--identify", "IN/DEMO.ZIP", "IN/NOTES.TXT", "IN/X.DAT", "IN/OLD.ARJ", "/etc/hostname"});
  EXPECT_EQ(
      "399 PKZIP2 IN/DEMO.ZIP\n0 - IN/NOTES.TXT\n414 HA IN/X.DAT\n401 ARJ IN/OLD.ARJ\n"
      "0 - /etc/hostname\n",
      r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("ERROR: Could not use /etc/hostname: it is not on drive C:"));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("THEBATCH.BAT")));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX.LOG")));
}

TEST_F(ConsoleTest, ShowSettingsOfTheDefaults) {
  const ProgramResult r = Drop({"--show-settings"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("Note: Could not find VORLANX.CFG in your path                Will use defaults\n",
            r.err);
  EXPECT_EQ(
      "{\"Check4Virus\":0,\"VirusProgram\":3,\"DeleteFiles\":1,\"UseLog\":1,\"EXP_EXE\":0,"
      "\"Selection\":399,\"Normal2Extra\":0,\"StripComment\":0,\"AddComment\":0,\"BreakAv\":0,"
      "\"x\":[399,400,401,402,403,404,405,406,407,408,409,410,411,412,413,414,415,416,417,"
      "0,0,0,0,0,0,0,0,0,0,0],\"ScanFile\":\"C:\\\\TBAV\\\\TBSCAN.EXE\",\"ScanSwitch\":\" \","
      "\"ConfigFile\":\"C:\\\\VORLANX.CFG\",\"CommentFile\":\"C:\\\\COMMENT\","
      "\"LogFile\":\"C:\\\\VORLANX.LOG\",\"Verify\":1}\n",
      r.out);
  EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX.LOG")));
}

// The configuration file is found in the start directory ignoring case, and
// its values are shown as they were stored (upper case).
TEST_F(ConsoleTest, ShowSettingsOfAConfigurationFile) {
  plat.WriteFile("vorlanx.cfg",
                 "ARJ ARCHIVE\r\nCONVERT LHA\r\nc:\\logs\\v.log LOG FILE LOCATION\r\n");
  const ProgramResult r = Drop({"--show-settings"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("Configuration: " + plat.Host("vorlanx.cfg") + "\n", r.err);
  EXPECT_NE(std::string::npos, r.out.find("\"Selection\":401,"));
  EXPECT_NE(std::string::npos, r.out.find("\"x\":[402,0,"));
  EXPECT_NE(std::string::npos, r.out.find("\"LogFile\":\"C:\\\\LOGS\\\\V.LOG\""));
  EXPECT_NE(std::string::npos, r.out.find("\"ConfigFile\":\"" + plat.Host("vorlanx.cfg") + "\""));
}

// Texts are shown as JSON strings whatever bytes the configuration held: a
// quote and a backslash escaped, control bytes (DEL too) as \u00XX, and
// bytes from 0x80 on read as Latin-1 (\u00XX), so that the output is valid
// UTF-8. Upper-casing touches a to z only.
TEST_F(ConsoleTest, ShowSettingsEscapesEveryText) {
  plat.WriteFile("VORLANX.CFG", "c:\\av\"x\xE9\xFF\x7F\tz = SCAN FILE\r\n");
  const ProgramResult r = Drop({"--show-settings"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(Named("VORLANX.CFG"), r.err);
  EXPECT_EQ(
      "{\"Check4Virus\":0,\"VirusProgram\":3,\"DeleteFiles\":1,\"UseLog\":1,\"EXP_EXE\":0,"
      "\"Selection\":99,\"Normal2Extra\":0,\"StripComment\":0,\"AddComment\":0,\"BreakAv\":0,"
      "\"x\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"
      "\"ScanFile\":\"C:\\\\AV\\\"X\\u00e9\\u00ff\\u007f\\u0009Z\",\"ScanSwitch\":\"\","
      "\"ConfigFile\":\"" +
          plat.Host("VORLANX.CFG") + "\",\"CommentFile\":\"\",\"LogFile\":\"\",\"Verify\":1}\n",
      r.out);
}

// --no-run writes the batch and the log and starts nothing; a dropped file
// that is not there is reported, and the run still succeeds.
TEST_F(ConsoleTest, NoRunWritesTheBatchAndTheLog) {
  plat.WriteFile("VORLANX.CFG",
                 "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nC:\\VORLANX.LOG LOG FILE LOCATION\r\n");
  const ProgramResult r = Drop({"--no-run", "IN/DEMO.ZIP", "IN/gone.zip"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos,
            plat.ReadFile("THEBATCH.BAT").find("ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*"));
  EXPECT_NE(std::string::npos, plat.ReadFile("VORLANX.LOG").find("Uncompressing C:\\IN\\DEMO"));
  EXPECT_NE(std::string::npos, r.err.find("Error: Could not open C:\\IN\\GONE.ZIP\n")) << r.err;
}

// A drop prints a line per file on standard output, in the order of the
// drop, then how many go into the batch; --quiet prints none of it.
TEST_F(ConsoleTest, DropPrintsALinePerFileAndASummary) {
  plat.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\n");
  plat.WriteFile("IN/NOTES.TXT", "plain text, long enough to be read whole");
  plat.WriteFile("IN/OLD.ZIP", std::string("PK\x03\x04\x0A\x00", 6) + std::string(30, '\0'));
  const std::vector<std::string> files = {"IN/NOTES.TXT", "IN/DEMO.ZIP", "IN/OLD.ZIP"};
  std::vector<std::string> args = {"--no-run"};
  args.insert(args.end(), files.begin(), files.end());

  const ProgramResult r = Drop(args);

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(
      "skip not-an-archive C:\\IN\\NOTES.TXT\n"
      "convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP\n"
      "skip not-on-conversion-list PKZIP1 C:\\IN\\OLD.ZIP\n"
      "1 of 3 files go into the batch\n",
      r.out);
  EXPECT_EQ(Named("VORLANX.CFG"), r.err);

  args.insert(args.begin(), "--quiet");
  const ProgramResult quiet = Drop(args);
  EXPECT_EQ(0, quiet.status) << quiet.err;
  EXPECT_EQ("", quiet.out);
}

// No file goes into the batch (here a configuration without a CONVERT
// line): the reason on standard error, exit status 5, no DOSBox started
// and no work folder left.
TEST_F(ConsoleTest, NothingToConvertStartsNothing) {
  plat.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\n");
  plat.WriteFile("host/runner", "#!/bin/sh\ntouch \"" + plat.Host("started") + "\"\n");
  std::filesystem::permissions(plat.Host("host/runner"), std::filesystem::perms::owner_all);
  plat.WriteFile(".config/vorlanx/platform.ini",
                 "[drives]\nC = " + plat.FileSystem().DriveDir() +
                     "\n[runner]\nprogram = " + plat.Host("host/runner") + "\n");
  for (const char* wait : {"--wait", "--quiet"}) {
    SCOPED_TRACE(wait);
    const ProgramResult r = Drop({wait, "IN/DEMO.ZIP"});
    EXPECT_EQ(5, r.status) << r.err;
    EXPECT_EQ(std::string(wait) == "--quiet" ? "" : Named("VORLANX.CFG"),
              r.err.substr(0, r.err.find("Nothing")));
    EXPECT_EQ(
        "Nothing to convert: No file goes into the batch, and nothing was started. 1 file: kind "
        "not on the CONVERT line of VORLANX.CFG.\n",
        r.err.substr(r.err.find("Nothing")));
    EXPECT_FALSE(std::filesystem::exists(plat.Host("started")));
    EXPECT_FALSE(std::filesystem::exists(plat.Host("QUIBTMP")));
    EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX")));
    EXPECT_EQ(test::Zip2(), plat.ReadFile("IN/DEMO.ZIP"));
  }
}

// Messages that say what and why, each once: what is named, and what the
// run does about it.
TEST_F(ConsoleTest, MessagesSayWhatAndWhy) {
  using Arrange = void (*)(test::TestPlatform&, const std::string&);
  struct Case {
    const char* what;
    Arrange arrange;
    std::vector<std::string> args;
    int status;
    std::string message;  // once on standard error
  };
  const Case cases[] = {
      {"a folder instead of a file",
       [](test::TestPlatform&, const std::string&) {},
       {"--no-run", "IN"},
       5,
       "ERROR: Could not use IN: it is a folder, not a file\n"},
      {"a batch file that cannot be opened",
       [](test::TestPlatform& p, const std::string&) {
         std::filesystem::create_directory(p.Host("THEBATCH.BAT"));
       },
       {"--no-run", "IN/DEMO.ZIP"},
       1,
       "Error: Cannot open main processing batch file C:\\THEBATCH.BAT: Is a directory\n"},
      {"a batch file that is a link to itself",
       [](test::TestPlatform& p, const std::string&) {
         std::filesystem::create_symlink("THEBATCH.BAT", p.Host("THEBATCH.BAT"));
       },
       {"--no-run", "IN/DEMO.ZIP"},
       1,
       "Error: Cannot open main processing batch file C:\\THEBATCH.BAT: it is a symbolic link, "
       "and Vorlanx writes the batch only as a file of drive C: itself\n"},
      {"a platform.ini that is a pipe",
       [](test::TestPlatform& p, const std::string&) {
         std::filesystem::remove(p.Host(".config/vorlanx/platform.ini"));
         ASSERT_EQ(0, ::mkfifo(p.Host(".config/vorlanx/platform.ini").c_str(), 0600));
       },
       {"--no-run", "IN/DEMO.ZIP"},
       1,
       "(it is not a regular file)\n"},
      {"a VORLANX.CFG that is a pipe",
       [](test::TestPlatform& p, const std::string&) {
         ASSERT_EQ(0, ::mkfifo(p.Host("VORLANX.CFG").c_str(), 0600));
       },
       {"--no-run", "IN/DEMO.ZIP"},
       5,
       "/VORLANX.CFG cannot be read: none of its settings is in force\n"},
      {"a drive C: that DOSBox cannot mount",
       [](test::TestPlatform& p, const std::string& dir) {
         std::filesystem::create_directories(dir);
         p.WriteFile(".config/vorlanx/platform.ini", "[drives]\nC = " + dir + "\n");
       },
       {"IN/DEMO.ZIP"},
       1,
       "\" cannot be mounted in DOSBox: its path has 239 characters, and DOSBox takes at most "
       "238. Use a directory with a shorter path. Nothing was written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform fresh;
    fresh.WriteFile(".config/vorlanx/platform.ini",
                    "[drives]\nC = " + fresh.FileSystem().DriveDir() + "\n");
    fresh.WriteFile("IN/DEMO.ZIP", test::Zip2());
    // DOSBox keeps "local directory " and the mounted path with its '/' in
    // 256 bytes: a path of 239 characters is one too many.
    std::string dir = fresh.FileSystem().DriveDir() + "/";
    while (dir.size() < 239) dir += "L";
    c.arrange(fresh, dir);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    const ProgramResult r = RunProgram(args, fresh.FileSystem().DriveDir(),
                                       {"XDG_CONFIG_HOME=" + fresh.Host(".config")});
    EXPECT_EQ(c.status, r.status) << r.err;
    const std::size_t at = r.err.find(c.message);
    EXPECT_NE(std::string::npos, at) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find(c.message, at + 1)) << r.err;
    if (c.status == 1) {
      EXPECT_EQ("", fresh.ReadFile("THEBATCH.BAT")) << "a refused run wrote a batch";
    }
  }
}

TEST_F(ConsoleTest, BadPlatformSettingsAreNamedAndDefaulted) {
  plat.WriteFile(".config/vorlanx/platform.ini", "[drives]\nC = /no/such/dir\n");
  const ProgramResult r = Drop({"--identify", "IN/DEMO.ZIP"});
  EXPECT_NE(std::string::npos, r.err.find("Platform settings: "));
  EXPECT_NE(std::string::npos, r.err.find("drive C: directory \"/no/such/dir\" does not exist"));
  EXPECT_EQ("399 PKZIP2 IN/DEMO.ZIP\n", r.out);  // the working directory serves as drive C:
}

// Without a display DOSBox would fail to open its window, so it is given
// SDL's dummy video driver; with a display, or with a driver the user chose,
// it gets nothing of the kind. A fake runner records what it was given.
TEST_F(ConsoleTest, DosboxGetsTheDummyVideoDriverOnlyWithoutADisplay) {
  const std::string env = test::OnPath("env");
  ASSERT_NE("", env);
  plat.WriteFile("host/runner", "#!/bin/sh\nprintf '%s' \"${SDL_VIDEODRIVER-unset}\" > \"" +
                                    plat.Host("driver.txt") + "\"\n");
  std::filesystem::permissions(plat.Host("host/runner"), std::filesystem::perms::owner_all);
  plat.WriteFile(".config/vorlanx/platform.ini",
                 "[drives]\nC = " + plat.FileSystem().DriveDir() +
                     "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " + plat.Host("host/runner") +
                     "\n");
  // Programs the preflight takes for the batch's extractor and packer.
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/PKZIP.EXE", test::DosExe());
  struct Case {
    const char* set;     // the one variable set, "" for none
    const char* driver;  // what the runner sees
  };
  const Case cases[] = {
      {"", "dummy"},
      {"DISPLAY=:99", "unset"},
      {"WAYLAND_DISPLAY=wayland-9", "unset"},
      {"SDL_VIDEODRIVER=x11", "x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    std::filesystem::remove(plat.Host("driver.txt"));
    std::vector<std::string> launcher = {
        env, "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    if (*c.set) launcher.push_back(c.set);
    const ProgramResult r = Drop({"--wait", "IN/DEMO.ZIP"}, launcher);
    // The runner ends without running the batch: it did not run to its end.
    EXPECT_EQ(4, r.status) << r.err;
    EXPECT_EQ(c.driver, plat.ReadFile("driver.txt"));
  }
}

// A batch that cannot be written whole (here: files may not grow past 4 KB,
// as on a full drive) could end anywhere, before an archive's new archive
// is made: it is emptied, not started, and vorlanx-drop fails, --no-run
// too.
TEST_F(ConsoleTest, BatchNotWrittenWholeFails) {
  const std::string sh = test::OnPath("sh");
  ASSERT_NE("", sh);
  plat.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nNO CREATE LOG\r\n");
  // Twelve archives make a batch of about 8 KB.
  std::vector<std::string> args = {"--no-run"};
  for (int n = 1; n <= 12; ++n) {
    const std::string archive = "IN/LONGNAME/LONGNAME/LONGNAME/ARCHIV" +
                                std::string(n < 10 ? "0" : "") + std::to_string(n) + ".ZIP";
    plat.WriteFile(archive, test::Zip2());
    args.push_back(archive);
  }
  // A POSIX sh's ulimit -f counts blocks of 512 bytes; with SIGXFSZ
  // ignored, a write past the limit fails instead of ending the program.
  const ProgramResult r = Drop(args, {sh, "-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\""});
  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_EQ(Named("VORLANX.CFG") +
                "Error: The batch file C:\\THEBATCH.BAT could not be written whole (is drive C: "
                "full?): it was emptied and not started\n",
            r.err);
  EXPECT_TRUE(std::filesystem::exists(plat.Host("THEBATCH.BAT")));
  EXPECT_EQ("", plat.ReadFile("THEBATCH.BAT"));
  EXPECT_EQ(test::Zip2(), plat.ReadFile("IN/LONGNAME/LONGNAME/LONGNAME/ARCHIV12.ZIP"));

  // Without the limit the same drop writes the whole batch.
  const ProgramResult whole = Drop(args);
  EXPECT_EQ(0, whole.status) << whole.err;
  EXPECT_GT(plat.ReadFile("THEBATCH.BAT").size(), 4096U);
}

}  // namespace
}  // namespace vorlanx
