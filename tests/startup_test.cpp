// The start and the end of a run: the configuration search, the log
// banner, and the tidying of the work directories with its warning.
#include "shell/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "core/state.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::Box;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat.start_dir = plat.Host("START");
    fs::create_directories(plat.start_dir);
    plat.path_dirs = {plat.Host("BIN"), plat.Host("TOOLS")};
  }
  test::TestPlatform plat;
};

// The start directory first, then PATH in its order, names matched
// ignoring case; the caption names the file before it is read.
TEST_F(StartupTest, SearchFindsTheFirstFileAndReadsIt) {
  plat.WriteFile("TOOLS/VORLANX.CFG", "ARJ ARCHIVE\r\nC:\\T.LOG LOG FILE LOCATION\r\n");
  plat.WriteFile("BIN/Vorlanx.Cfg", "LHA ARCHIVE\r\nC:\\B.LOG LOG FILE LOCATION\r\n");
  StartRun();
  EXPECT_EQ(plat.Host("BIN/Vorlanx.Cfg"), settings.ConfigFile);
  EXPECT_EQ(std::vector<std::string>{"Vorlanx Using File: " + plat.Host("BIN/Vorlanx.Cfg")},
            plat.captions);
  EXPECT_EQ(LHA, settings.Selection);
  EXPECT_NE(std::string::npos, plat.ReadFile("B.LOG").find(" VORLANX "));  // the banner
  EXPECT_TRUE(plat.boxes.empty());

  plat.WriteFile("START/vorlanx.cfg", "");
  EXPECT_EQ(plat.Host("START/vorlanx.cfg"), FindConfigFile());
}

// A directory of that name is no configuration file, and a relative PATH
// entry still gives the file's full path, which is read as the host path it is.
TEST_F(StartupTest, SearchSkipsDirectoriesAndMakesPathsFull) {
  fs::create_directories(plat.Host("START/VORLANX.CFG"));
  plat.WriteFile("BIN/VORLANX.CFG", "ARJ ARCHIVE\r\n");
  plat.path_dirs = {fs::relative(plat.Host("BIN")).string()};
  StartRun();
  EXPECT_EQ(fs::path(plat.Host("BIN/VORLANX.CFG")).lexically_normal().string(),
            settings.ConfigFile);
  EXPECT_EQ(ARJ, settings.Selection);
}

// Only the configuration file's own path is a host path: a path in it that
// begins with '/' is a DOS path on drive C:, as DOS reads it.
TEST_F(StartupTest, PathsInTheFileStayOnDriveC) {
  plat.WriteFile("START/VORLANX.CFG", "/V.LOG LOG FILE LOCATION\r\n");
  StartRun();
  EXPECT_EQ("/V.LOG", settings.LogFile);
  EXPECT_NE(std::string::npos, plat.ReadFile("V.LOG").find(" VORLANX "));
}

TEST_F(StartupTest, WithoutAFileTheDefaultsAreUsed) {
  StartRun();
  EXPECT_EQ((std::vector<Box>{
                {0, "Could not find VORLANX.CFG in your path\n               Will use defaults",
                 "Note", MB_OK}}),
            plat.boxes);
  EXPECT_TRUE(plat.captions.empty());
  EXPECT_EQ("C:\\VORLANX.CFG", settings.ConfigFile);
  EXPECT_NE(std::string::npos, plat.ReadFile("VORLANX.LOG").find(" VORLANX "));
}

// Empty work directories go; one box warns of archives moved aside.
TEST_F(StartupTest, EndRemovesEmptyDirectoriesAndWarnsOnce) {
  const Box warning{0,
                    "Check your log file or look in the\nNewly created VORLANX\\ERROR and/or "
                    "VORLANX\\VIRUS",
                    "There are errors", MB_OK};
  struct Case {
    std::vector<std::string> files;  // left in the work directories
    bool warned;
  };
  const Case cases[] = {
      {{}, false},
      {{"VORLANX/ERROR/A.ZIP"}, true},
      {{"VORLANX/VIRUS/A.ZIP"}, true},
      {{"VORLANX/ERROR/A.ZIP", "VORLANX/VIRUS/B.ZIP"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    plat.boxes.clear();
    fs::remove_all(plat.Host("VORLANX"));
    for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS"}) {
      fs::create_directories(plat.Host(dir));
    }
    for (const std::string& f : c.files) plat.WriteFile(f, "x");
    EndRun();
    EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
    EXPECT_EQ(c.files.empty(), !fs::exists(plat.Host("VORLANX")));
    EXPECT_EQ(c.warned ? std::vector<Box>{warning} : std::vector<Box>{}, plat.boxes);
  }
  EXPECT_EQ((std::vector<bool>{false, false, false, false}), plat.accepting);
}

// While a started batch runs, its work directories are its own.
TEST_F(StartupTest, EndLeavesARunningBatchAlone) {
  plat.WriteFile("THEBATCH.BAT", "MD \\QUIBTMP");
  fs::create_directories(plat.Host("QUIBTMP"));
  fs::create_directories(plat.Host("VORLANX/ERROR"));
  const int runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
  EndRun();
  ::close(runner);
  EXPECT_TRUE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_TRUE(plat.boxes.empty());
}

}  // namespace
}  // namespace vorlanx
