// The host's settings: the platform settings file, where it is looked for,
// and the host PATH as the host layer reads it.
#include "host/platform_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_platform.h"
#include "host/search_path.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

class PlatformSettingsTest : public ::testing::Test {
 protected:
  std::string Ini(const std::string& body) {
    const std::string p = plat.Host("platform.ini");
    std::ofstream(p) << body;
    return p;
  }
  test::TestPlatform plat;  // only for its temporary directory
};

TEST_F(PlatformSettingsTest, MissingFileGivesTheDefaults) {
  const PlatformSettingsLoad got = LoadPlatformSettings(plat.Host("none.ini"), "/work/dir");
  EXPECT_EQ("/work/dir", got.values.drive_c);
  EXPECT_EQ("", got.values.dos_path);
  EXPECT_EQ("dosbox", got.values.runner_program);
  EXPECT_EQ(kDefaultStallSeconds, got.values.stall_seconds);
  EXPECT_TRUE(got.values.verify);
  EXPECT_TRUE(got.problems.empty());
}

TEST_F(PlatformSettingsTest, ReadsEveryKeyWithComments) {
  std::filesystem::create_directory(plat.Host("dos"));
  const PlatformSettingsLoad got = LoadPlatformSettings(Ini("; mine\n"
                                                            "[drives]\n"
                                                            "C = " +
                                                            plat.Host("dos") +
                                                            "     ; drive C:\n"
                                                            "[dos]\n"
                                                            "path = C:\\ARC;C:\\TBAV   ; DOS path\n"
                                                            "[runner]\n"
                                                            "program = /opt/dosbox/bin/dosbox\n"
                                                            "stall = 90 ; a minute and a half\n"),
                                                        "/w");
  EXPECT_EQ(plat.Host("dos"), got.values.drive_c);
  EXPECT_EQ("C:\\ARC;C:\\TBAV", got.values.dos_path);
  EXPECT_EQ("/opt/dosbox/bin/dosbox", got.values.runner_program);
  EXPECT_EQ(90, got.values.stall_seconds);
  EXPECT_TRUE(got.problems.empty());
}

// The stall is whole seconds from 0 (never) to a day; anything else is
// named and the default stays.
TEST_F(PlatformSettingsTest, StallIsSecondsUpToADay) {
  struct Case {
    const char* value;
    long seconds;  // what is in force
    bool problem;
  };
  const Case cases[] = {
      {"0", 0, false},
      {"5", 5, false},
      {"86400", 86400, false},
      {"86401", kDefaultStallSeconds, true},
      {"-5", kDefaultStallSeconds, true},
      {"ten", kDefaultStallSeconds, true},
      {"1.5", kDefaultStallSeconds, true},
      {"", kDefaultStallSeconds, true},
      {"99999999999999999999", kDefaultStallSeconds, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const PlatformSettingsLoad got =
        LoadPlatformSettings(Ini(std::string("[runner]\nstall = ") + c.value + "\n"), "/w");
    EXPECT_EQ(c.seconds, got.values.stall_seconds);
    ASSERT_EQ(c.problem ? 1U : 0U, got.problems.size());
    if (c.problem) {
      EXPECT_NE(std::string::npos, got.problems[0].find("line 2: the stall"));
    }
  }
}

// [batch] verify takes yes or no in a few spellings; anything else is named
// and the checks stay on.
TEST_F(PlatformSettingsTest, VerifyIsYesOrNo) {
  struct Case {
    const char* value;
    bool verify;  // what is in force
    bool problem;
  };
  const Case cases[] = {
      {"no", false, false},    {"OFF", false, false}, {"0", false, false},
      {"False", false, false}, {"yes", true, false},  {"on", true, false},
      {"1", true, false},      {"nein", true, true},  {"", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const PlatformSettingsLoad got =
        LoadPlatformSettings(Ini(std::string("[batch]\nverify = ") + c.value + "\n"), "/w");
    EXPECT_EQ(c.verify, got.values.verify);
    ASSERT_EQ(c.problem ? 1U : 0U, got.problems.size());
    if (c.problem) {
      EXPECT_NE(std::string::npos, got.problems[0].find("line 2: the verify"));
    }
  }
}

// The DOS path is read once, one way, for DOSBox and the preflight alike:
// blanks around its entries go (DOS would take a blank after a ';' as part
// of the directory's name) and so do empty entries. A blank in front of a
// ';' starts a comment, as everywhere in the file.
TEST_F(PlatformSettingsTest, DosPathIsNormalized) {
  struct Case {
    const char* value;
    const char* dos_path;
  };
  const Case cases[] = {
      {"C:\\TBAV;  C:\\ARC ;", "C:\\TBAV;C:\\ARC"},
      {"C:\\TBAV;\tC:\\ARC", "C:\\TBAV;C:\\ARC"},
      {"C:\\ARC;;;C:\\TBAV;;", "C:\\ARC;C:\\TBAV"},
      {"C:\\ARC;", "C:\\ARC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const PlatformSettingsLoad got =
        LoadPlatformSettings(Ini(std::string("[dos]\npath = ") + c.value + "\n"), "/w");
    EXPECT_EQ(c.dos_path, got.values.dos_path);
    EXPECT_TRUE(got.problems.empty());
  }
}

// Each bad value is named with its line, in the order of the lines, and its
// default stays in force.
TEST_F(PlatformSettingsTest, BadValuesAreNamedAndDefaulted) {
  const PlatformSettingsLoad got = LoadPlatformSettings(Ini("[drives]\n"
                                                            "C = /no/such/dir\n"
                                                            "D = /tmp\n"
                                                            "[runner]\n"
                                                            "program =\n"
                                                            "this is not a setting\n"
                                                            "[dos]\n"
                                                            "paht = C:\\ARC\n"),
                                                        "/w");
  EXPECT_EQ("/w", got.values.drive_c);
  EXPECT_EQ("dosbox", got.values.runner_program);
  ASSERT_EQ(5U, got.problems.size());
  EXPECT_NE(std::string::npos,
            got.problems[0].find("line 2: drive C: directory \"/no/such/dir\" does not exist"));
  EXPECT_NE(std::string::npos, got.problems[1].find("line 3: only drive C:"));
  EXPECT_NE(std::string::npos, got.problems[2].find("line 5: the runner program is empty"));
  EXPECT_NE(std::string::npos, got.problems[3].find("line 6: malformed line"));
  EXPECT_NE(std::string::npos, got.problems[4].find("line 8: unknown setting [dos] paht"));
}

// Sets environment variables for one test (nullopt: unset) and puts back
// what was there before.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) {
      const char* before = ::getenv(name);
      saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
      Set(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Set(name.c_str(), value);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Lines of any length are read whole, and a problem names its own line.
TEST_F(PlatformSettingsTest, LongLinesAreReadWhole) {
  std::filesystem::create_directory(plat.Host("dos"));
  const std::string dos_path = "C:\\" + std::string(300, 'A');
  const PlatformSettingsLoad got = LoadPlatformSettings(
      Ini("; " + std::string(5000, 'x') + "\n[dos]\npath = " + dos_path +
          "\n[drives]\nC = " + plat.Host("dos") + " ; " + std::string(1000, 'y') + "\nfrob\n"),
      "/w");
  EXPECT_EQ(dos_path, got.values.dos_path);
  EXPECT_EQ(plat.Host("dos"), got.values.drive_c);
  ASSERT_EQ(1U, got.problems.size());
  EXPECT_NE(std::string::npos, got.problems[0].find("line 6: malformed line")) << got.problems[0];
}

// A drive C: that is a file is not a folder; "~" at the start of a path is
// the home folder.
TEST_F(PlatformSettingsTest, DriveThatIsAFileAndPathsFromHome) {
  std::filesystem::create_directories(plat.Host("home/dos"));
  const Environment env{{"HOME", plat.Host("home")}};
  const PlatformSettingsLoad file = LoadPlatformSettings(Ini("[drives]\nC = /etc/passwd\n"), "/w");
  ASSERT_EQ(1U, file.problems.size());
  EXPECT_NE(std::string::npos,
            file.problems[0].find("line 2: drive C: directory \"/etc/passwd\" is not a folder"))
      << file.problems[0];
  const PlatformSettingsLoad home =
      LoadPlatformSettings(Ini("[drives]\nC = ~/dos\n[runner]\nprogram = ~/bin/dosbox\n"), "/w");
  EXPECT_TRUE(home.problems.empty());
  EXPECT_EQ(plat.Host("home/dos"), home.values.drive_c);
  EXPECT_EQ(plat.Host("home/bin/dosbox"), home.values.runner_program);
}

// A settings file that is there but cannot be read is reported and marked,
// at once: a pipe is not opened for reading (that would wait for a writer).
TEST_F(PlatformSettingsTest, FileThatCannotBeReadIsReported) {
  const std::string fifo = plat.Host("fifo.ini");
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::filesystem::create_directory(plat.Host("dir.ini"));
  for (const std::string& path : {fifo, plat.Host("dir.ini")}) {
    SCOPED_TRACE(path);
    const PlatformSettingsLoad got = LoadPlatformSettings(path, "/w");
    EXPECT_TRUE(got.unreadable);
    ASSERT_EQ(1U, got.problems.size());
    EXPECT_EQ(path + " cannot be read (it is not a regular file)", got.problems[0]);
    EXPECT_EQ("/w", got.values.drive_c);
  }
  EXPECT_FALSE(LoadPlatformSettings(plat.Host("none.ini"), "/w").unreadable);
}

// XDG_CONFIG_HOME first; without it (or empty) HOME's .config; without
// either no file at all.
TEST(PlatformSettingsPathTest, FromXdgConfigHomeElseHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    const char* path;
  };
  const Case cases[] = {
      {"/cfg", "/x", "/cfg/vorlanx/platform.ini"},
      {std::nullopt, "/x", "/x/.config/vorlanx/platform.ini"},
      {"", "/x", "/x/.config/vorlanx/platform.ini"},
      {std::nullopt, std::nullopt, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Environment env{{"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}};
    EXPECT_EQ(c.path, PlatformSettingsPath());
  }
}

// An empty entry of PATH, at the start, inside or at the end, stands for
// the working directory, as the shell reads it.
TEST(HostPathDirectoriesTest, EmptyEntryIsTheWorkingDirectory) {
  struct Case {
    const char* path;
    std::vector<std::string> dirs;
  };
  const Case cases[] = {
      {"/a:/b", {"/a", "/b"}},
      {"/a::/b", {"/a", ".", "/b"}},
      {":/a", {".", "/a"}},
      {"/a:", {"/a", "."}},
      {"", {"."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Environment env{{"PATH", c.path}};
    EXPECT_EQ(c.dirs, HostPathDirectories());
  }
  const Environment env{{"PATH", std::nullopt}};
  EXPECT_EQ(std::vector<std::string>{}, HostPathDirectories());
}

}  // namespace
}  // namespace vorlanx
