// vorlanx-drop's options as a user gives them: each changes the
// configuration for the run only, as --show-settings then shows; folders
// with -r and --exclude; --no-run's check of what would stop the batch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using test::ProgramResult;

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat.WriteFile(".config/vorlanx/platform.ini",
                   "[drives]\nC = " + plat.FileSystem().DriveDir() + "\n[dos]\npath = C:\\ARC\n");
    plat.WriteFile("VORLANX.CFG",
                   "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nYES CHECK FOR VIRUS\r\nNO CREATE LOG\r\n");
  }
  ProgramResult Drop(std::vector<std::string> args, const std::string& dir = "") {
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    return test::RunProgram(args, plat.Host(dir), {"XDG_CONFIG_HOME=" + plat.Host(".config")});
  }
  test::TestPlatform plat;
};

// Each option, what the configuration file says, and what --show-settings
// shows then; the file itself is left as it is.
TEST_F(OptionsTest, EachOptionChangesTheSettingsForTheRun) {
  plat.WriteFile("ELSE/LHA.CFG", "LHA ARCHIVE\r\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;  // parts of the JSON
  };
  const Case cases[] = {
      {{}, {"\"Selection\":401,", "\"Check4Virus\":1,", "\"UseLog\":0,"}},
      {{"--target", "ZIP"}, {"\"Selection\":399,"}},
      {{"--target=lzh"}, {"\"Selection\":402,"}},
      {{"--target", "pkzip1"}, {"\"Selection\":400,"}},
      {{"--target", "LHASFX"}, {"\"Selection\":416,"}},
      {{"--no-scan"}, {"\"Check4Virus\":0,"}},
      {{"--no-scan", "--scan"}, {"\"Check4Virus\":1,"}},
      {{"--log", "c:\\logs\\run.log"}, {"\"UseLog\":1,", "\"LogFile\":\"C:\\\\LOGS\\\\RUN.LOG\""}},
      {{"--config", "ELSE/LHA.CFG"},
       {"\"Selection\":402,", "\"Check4Virus\":0,",
        "\"ConfigFile\":\"" + plat.Host("ELSE/LHA.CFG")}},
      {{"--config=ELSE/LHA.CFG", "--target", "ARJ"}, {"\"Selection\":401,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back("--show-settings");
    const ProgramResult r = Drop(args);
    EXPECT_EQ(0, r.status) << r.err;
    for (const std::string& part : c.shown) EXPECT_NE(std::string::npos, r.out.find(part)) << r.out;
  }
  EXPECT_EQ("ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nYES CHECK FOR VIRUS\r\nNO CREATE LOG\r\n",
            plat.ReadFile("VORLANX.CFG"));
}

// Values the options cannot take: bad usage, nothing written; a
// configuration named that cannot be read stops the run.
TEST_F(OptionsTest, BadValuesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--target", "RAR", "--show-settings"}, 2, "not a kind Vorlanx can make (PKZIP2, PKZIP1"},
      {{"--target", "NONE", "--show-settings"}, 2, "not a kind Vorlanx can make"},
      {{"--show-settings", "--target"}, 2, "--target needs a KIND"},
      {{"--scan=yes", "--show-settings"}, 2, "--scan takes no value"},
      {{"--log", "/tmp/run.log", "--show-settings"}, 2, "a DOS path on drive C:"},
      {{"--log", "D:\\RUN.LOG", "--show-settings"}, 2, "the only drive the batch has"},
      {{"--log", "C:\\" + std::string(40, 'L'), "--show-settings"}, 2, "at most 39 characters"},
      {{"--config", "MISSING.CFG", "--show-settings"}, 1, "MISSING.CFG cannot be read"},
      {{"--config", "MISSING.CFG", "IN/A.ZIP"}, 1, "MISSING.CFG cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramResult r = Drop(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ("", r.out);
  }
  EXPECT_FALSE(std::filesystem::exists(plat.Host("THEBATCH.BAT")));
}

// A folder with -r stands for the files under it, in name order, an
// excluded name or path left out; named files are excluded by name too.
// Without -r a folder is refused as a file is that cannot be taken.
TEST_F(OptionsTest, RecursiveFoldersInNameOrderWithExcludes) {
  for (const char* f : {"IN/B.ZIP", "IN/A/Z.ZIP", "IN/A/README.TXT", "IN/C.ZIP", "IN/OLD/X.ZIP",
                        "ONE.ZIP", "SKIP.TXT"}) {
    plat.WriteFile(f, test::Zip2());
  }
  const ProgramResult r = Drop(
      {"--identify", "-r", "IN", "--exclude", "*.TXT", "--exclude=OLD", "ONE.ZIP", "SKIP.TXT"});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("399 PKZIP2 IN/A/Z.ZIP\n399 PKZIP2 IN/B.ZIP\n399 PKZIP2 IN/C.ZIP\n399 PKZIP2 ONE.ZIP\n",
            r.out);

  const ProgramResult plain = Drop({"--no-run", "--no-scan", "IN"});
  EXPECT_EQ(5, plain.status);
  EXPECT_NE(std::string::npos, plain.err.find("Could not use IN: it is a folder")) << plain.err;

  // The drop itself, from a folder below drive C:'s root.
  const ProgramResult drop =
      Drop({"--no-run", "--no-scan", "--target", "ZIP", "-r", ".", "--exclude", "A"}, "IN");
  EXPECT_EQ(
      "convert PKZIP2 -> PKZIP2 C:\\IN\\B.ZIP\n"
      "convert PKZIP2 -> PKZIP2 C:\\IN\\C.ZIP\n"
      "convert PKZIP2 -> PKZIP2 C:\\IN\\OLD\\X.ZIP\n"
      "3 of 3 files go into the batch\n",
      drop.out);
}

// --no-run writes the batch and checks it as a start would: a program it
// names that DOS cannot find is named, with exit status 6; once it is
// there, the check passes.
TEST_F(OptionsTest, NoRunSaysWhatWouldStopTheBatch) {
  plat.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nNO CREATE LOG\r\n");
  plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  const ProgramResult missing = Drop({"--no-run", "IN/DEMO.ZIP"});
  EXPECT_EQ(6, missing.status) << missing.err;
  EXPECT_NE(std::string::npos, missing.err.find("Would not start: The batch was written, but a "
                                                "start would refuse it: DOS cannot find ARJ.EXE "
                                                "on its path"))
      << missing.err;
  EXPECT_NE(std::string::npos, plat.ReadFile("THEBATCH.BAT").find("ARJ.EXE m"));

  plat.WriteFile("ARC/ARJ.EXE", test::DosExe());
  const ProgramResult found = Drop({"--no-run", "IN/DEMO.ZIP"});
  EXPECT_EQ(0, found.status) << found.err;
  EXPECT_EQ(std::string::npos, found.err.find("Would not start")) << found.err;
}

}  // namespace
}  // namespace vorlanx
