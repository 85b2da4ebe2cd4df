// The host's platform settings file.
#include "shell/host/platform_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/test_platform.h"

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
                                                            "program = /opt/dosbox/bin/dosbox\n"),
                                                        "/w");
  EXPECT_EQ(plat.Host("dos"), got.values.drive_c);
  EXPECT_EQ("C:\\ARC;C:\\TBAV", got.values.dos_path);
  EXPECT_EQ("/opt/dosbox/bin/dosbox", got.values.runner_program);
  EXPECT_TRUE(got.problems.empty());
}

// Each bad value is named with its line, and its default stays in force.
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
  EXPECT_NE(std::string::npos, got.problems[3].find("line 8: unknown setting [dos] paht"));
  EXPECT_NE(std::string::npos, got.problems[4].find("line 6: malformed line"));
}

}  // namespace
}  // namespace vorlanx
