// The start and the end of a run: the configuration search, the log
// banner, and the tidying of the work directories with its warning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/session.h"
#include "tests/support/batch_compare.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::Message;

// A start directory and two PATH directories on drive C:.
void SetUpDirectories(test::TestPlatform& plat) {
  plat.start_dir = plat.Host("START");
  fs::create_directories(plat.start_dir);
  plat.path_dirs = {plat.Host("BIN"), plat.Host("TOOLS")};
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpDirectories(plat); }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
};

// The start directory first, then PATH in its order, names matched
// ignoring case; the first file found is read and named in the caption.
TEST_F(StartupTest, SearchFindsTheFirstFileAndReadsIt) {
  plat.WriteFile("TOOLS/VORLANX.CFG", "ARJ ARCHIVE\r\nC:\\T.LOG LOG FILE LOCATION\r\n");
  plat.WriteFile("BIN/Vorlanx.Cfg", "LHA ARCHIVE\r\nC:\\B.LOG LOG FILE LOCATION\r\n");
  StartRun(run);
  EXPECT_EQ(plat.Host("BIN/Vorlanx.Cfg"), run.settings.config_file);
  EXPECT_EQ(std::vector<std::string>{"Vorlanx Using File: " + plat.Host("BIN/Vorlanx.Cfg")},
            plat.captions);
  EXPECT_EQ(LHA, run.settings.target);
  EXPECT_NE(std::string::npos, plat.ReadFile("B.LOG").find(" VORLANX "));  // the banner
  EXPECT_TRUE(plat.ReadFile("T.LOG").empty());
  EXPECT_TRUE(plat.messages.empty());

  plat.WriteFile("START/vorlanx.cfg", "");
  EXPECT_EQ(plat.Host("START/vorlanx.cfg"), FindConfigFile(plat));
}

// The search's order: the start directory, PATH, the user's folder, the
// root of drive C:; the first place that holds the file wins, whatever the
// later ones hold.
TEST(StartupSearch, FirstPlaceInOrderWins) {
  const char* const places[] = {"START", "BIN", "USER/vorlanx", ""};  // "" for drive C:'s root
  for (std::size_t first = 0; first < std::size(places); ++first) {
    SCOPED_TRACE(places[first]);
    test::TestPlatform plat;
    SetUpDirectories(plat);
    plat.user_config_dir = plat.Host("USER/vorlanx");
    fs::create_directories(plat.user_config_dir);
    for (std::size_t i = first; i < std::size(places); ++i) {
      const std::string dir = *places[i] ? std::string(places[i]) + "/" : "";
      plat.WriteFile(dir + "VORLANX.CFG", "");
    }
    const std::string dir = *places[first] ? std::string(places[first]) + "/" : "";
    EXPECT_EQ(plat.Host(dir + "VORLANX.CFG"), FindConfigFile(plat));
  }
}

// A file named for the run is read in place of the search's, and the
// run's changes go over what it says; one that cannot be read stops the
// start, after saying so.
TEST_F(StartupTest, OverridesGoOverTheFile) {
  plat.WriteFile("START/VORLANX.CFG", "ARJ ARCHIVE\r\n");
  plat.WriteFile("OTHER.CFG", "LHA ARCHIVE\r\nYES CHECK FOR VIRUS\r\nNO CREATE LOG\r\n");
  ConfigurationOverrides overrides;
  overrides.config_file = plat.Host("OTHER.CFG");
  plat.FileSystem().AllowHostPath(overrides.config_file);  // as the command line does
  EXPECT_TRUE(ReadStartupConfiguration(run, overrides));
  EXPECT_EQ(LHA, run.settings.target);
  EXPECT_EQ(plat.Host("OTHER.CFG"), run.settings.config_file);

  overrides = {.config_file = {}, .target = ZOO, .scan = 0, .log_file = "C:\\RUN.LOG"};
  EXPECT_TRUE(ReadStartupConfiguration(run, overrides));
  EXPECT_EQ(plat.Host("START/VORLANX.CFG"), run.settings.config_file);
  EXPECT_EQ(ZOO, run.settings.target);
  EXPECT_FALSE(run.settings.scan);
  EXPECT_TRUE(run.settings.write_log);
  EXPECT_EQ("C:\\RUN.LOG", run.settings.log_file);

  overrides = ConfigurationOverrides{};
  overrides.config_file = plat.Host("MISSING.CFG");
  plat.messages.clear();
  EXPECT_FALSE(StartRun(run, {}, overrides));
  ASSERT_EQ(1u, plat.messages.size());
  EXPECT_NE(std::string::npos, plat.messages[0].text.find("MISSING.CFG cannot be read"));
  EXPECT_FALSE(fs::exists(plat.Host("THEBATCH.BAT")));
}

// The caption names the file before the file is read: a configuration that
// fails part-way still shows which file was in use.
TEST(StartupCaption, SetBeforeTheFileIsRead) {
  class WatchingPlatform : public test::TestPlatform {
   public:
    std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
      if (path.find("VORLANX.CFG") != std::string::npos) captions_at_open.push_back(captions);
      return TestPlatform::Open(path, mode);
    }
    std::vector<std::vector<std::string>> captions_at_open;
  };
  WatchingPlatform plat;
  SetUpDirectories(plat);
  plat.WriteFile("START/VORLANX.CFG", "ARJ ARCHIVE\r\n");
  vorlanx::Run run{plat};
  ReadStartupConfiguration(run);
  const std::string caption = "Vorlanx Using File: " + plat.Host("START/VORLANX.CFG");
  EXPECT_EQ(std::vector<std::vector<std::string>>{{caption}}, plat.captions_at_open);
  EXPECT_EQ(ARJ, run.settings.target);
}

// A configuration file that the search finds but that cannot be read
// changes no setting: the caption names it still, one message says that
// none of its settings is in force, and it is not the file in use.
TEST(StartupUnreadable, AFileFoundButNotReadChangesNothing) {
  class RefusingPlatform : public test::TestPlatform {
   public:
    std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
      return path == refused ? nullptr : TestPlatform::Open(path, mode);
    }
    std::string refused;  // the path no Open succeeds for
  };
  RefusingPlatform plat;
  SetUpDirectories(plat);
  plat.WriteFile("START/VORLANX.CFG",
                 "ARCHIVE ARJ\r\nCONVERT ZOO\r\nBREAK AV YES\r\nCREATE LOG NO\r\n"
                 "C:\\X.LOG LOG FILE LOCATION\r\n");
  plat.refused = plat.Host("START/VORLANX.CFG");
  vorlanx::Run run{plat};
  ReadStartupConfiguration(run);

  EXPECT_EQ(std::vector<std::string>{"Vorlanx Using File: " + plat.refused}, plat.captions);
  EXPECT_EQ((std::vector<Message>{{"Error",
                                   "The configuration file " + plat.refused +
                                       " cannot be read: none of its settings is in force",
                                   Severity::kError}}),
            plat.messages);
  const Settings initial = InitialSettings();
  EXPECT_EQ(initial.target, run.settings.target);
  EXPECT_EQ(initial.conversion_list, run.settings.conversion_list);
  EXPECT_EQ(initial.break_stamps, run.settings.break_stamps);
  EXPECT_EQ(initial.write_log, run.settings.write_log);
  EXPECT_EQ(initial.log_file, run.settings.log_file);
  EXPECT_EQ("", run.settings.config_file);
}

// A directory of that name is no configuration file, and a relative PATH
// entry still gives the file's full path, which is read as the host path it is.
TEST_F(StartupTest, SearchSkipsDirectoriesAndMakesPathsFull) {
  fs::create_directories(plat.Host("START/VORLANX.CFG"));
  plat.WriteFile("BIN/VORLANX.CFG", "ARJ ARCHIVE\r\n");
  plat.path_dirs = {fs::relative(plat.Host("BIN")).string()};
  StartRun(run);
  EXPECT_EQ(fs::path(plat.Host("BIN/VORLANX.CFG")).lexically_normal().string(),
            run.settings.config_file);
  EXPECT_EQ(ARJ, run.settings.target);
}

// Only the configuration file's own path is a host path: a path in it that
// begins with '/' is a DOS path on drive C:, as DOS reads it.
TEST_F(StartupTest, PathsInTheFileStayOnDriveC) {
  plat.WriteFile("START/VORLANX.CFG", "/V.LOG LOG FILE LOCATION\r\n");
  StartRun(run);
  EXPECT_EQ("/V.LOG", run.settings.log_file);
  EXPECT_NE(std::string::npos, plat.ReadFile("V.LOG").find(" VORLANX "));
}

// Without a file: the note, no caption, and the built-in configuration,
// whose log receives the banner.
TEST_F(StartupTest, WithoutAFileTheDefaultsAreUsed) {
  EXPECT_EQ("", FindConfigFile(plat));
  StartRun(run);
  EXPECT_EQ(
      (std::vector<Message>{
          {"Note", "Could not find VORLANX.CFG in your path\n               Will use defaults",
           Severity::kNote}}),
      plat.messages);
  // The caption names no file, and no other system: the built-in settings.
  EXPECT_EQ(
      std::vector<std::string>{"Vorlanx: no VORLANX.CFG found, the built-in settings are in use"},
      plat.captions);
  EXPECT_EQ("C:\\VORLANX.CFG", run.settings.config_file);
  EXPECT_NE(std::string::npos, plat.ReadFile("VORLANX.LOG").find(" VORLANX "));
}

// Empty work directories go, and with them the empty file the batch
// stripped comments with; one note warns of archives moved aside, and only
// of them: a file or a link where ERROR or VIRUS belongs (a work folder the
// drop refused) is no archive moved aside.
TEST_F(StartupTest, EndRemovesEmptyDirectoriesAndWarnsOnce) {
  const Message warning{"There are errors",
                        "Check your log file or look in the\nNewly created VORLANX\\ERROR and/or "
                        "VORLANX\\VIRUS",
                        Severity::kNote};
  enum class InPlace { kFolder, kFile, kLink };  // what stands at VORLANX\ERROR
  struct Case {
    std::vector<std::string> files;  // left in the work directories
    bool warned;
    InPlace error = InPlace::kFolder;
  };
  const Case cases[] = {
      {{}, false},
      {{"VORLANX/ERROR/A.ZIP"}, true},
      {{"VORLANX/VIRUS/A.ZIP"}, true},
      {{"VORLANX/ERROR/A.ZIP", "VORLANX/VIRUS/B.ZIP"}, true},
      {{}, false, InPlace::kFile},
      {{}, false, InPlace::kLink},
      {{"VORLANX/VIRUS/A.ZIP"}, true, InPlace::kFile},
  };
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  std::ofstream(outside + "/THEIRS.ZIP") << "not moved aside by a batch";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files.size()) + " files, ERROR as " +
                 std::to_string(static_cast<int>(c.error)));
    plat.messages.clear();
    fs::remove_all(plat.Host("VORLANX"));
    for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS"}) {
      fs::create_directories(plat.Host(dir));
    }
    if (c.error != InPlace::kFolder) fs::remove(plat.Host("VORLANX/ERROR"));
    if (c.error == InPlace::kFile) plat.WriteFile("VORLANX/ERROR", "in the way");
    if (c.error == InPlace::kLink)
      fs::create_directory_symlink(outside, plat.Host("VORLANX/ERROR"));
    for (const std::string& f : c.files) plat.WriteFile(f, "x");
    plat.WriteFile("VORLANX/NOCOMENT.TXT", "");
    EndRun(run);
    EXPECT_FALSE(fs::exists(plat.Host("VORLANX/NOCOMENT.TXT")));
    EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
    EXPECT_EQ(c.files.empty() && c.error == InPlace::kFolder, !fs::exists(plat.Host("VORLANX")));
    EXPECT_EQ(c.warned ? std::vector<Message>{warning} : std::vector<Message>{}, plat.messages);
  }
  fs::remove_all(outside);
}

// The end of a run removes what the batch extracted, with everything in it
// (files of archives that failed or had a find: their originals are safe),
// and the empty holding folders; a held original stays, and is named.
TEST_F(StartupTest, EndRemovesExtractionsAndNamesHeldOriginals) {
  plat.WriteFile("QUIBTMP/1/INFECTED.COM", "extracted");
  plat.WriteFile("QUIBTMP/2/SUB/A.TXT", "extracted");
  plat.WriteFile("QUIBTMP/KEEP/A.TXT", "not a batch's");
  fs::create_directories(plat.Host("VORLANX/1"));
  plat.WriteFile("VORLANX/2/DEMO.ZIP", "the only copy");

  EndRun(run);

  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP/1")));
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP/2")));
  EXPECT_EQ("not a batch's", plat.ReadFile("QUIBTMP/KEEP/A.TXT"));
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX/1")));
  EXPECT_EQ("the only copy", plat.ReadFile("VORLANX/2/DEMO.ZIP"));
  ASSERT_EQ(1U, plat.messages.size());
  EXPECT_EQ("Archives held aside", plat.messages[0].title);
  EXPECT_NE(
      std::string::npos,
      plat.messages[0].text.find(
          "This file is the only copy of its original: C:\\VORLANX\\2\\DEMO.ZIP. Move it back"))
      << plat.messages[0].text;
}

// The end of a run moves what a batch left in the groups of ERROR up into
// ERROR, each file under the first name free there as MOVE picks it (a
// name that already carries MOVE's "~N" counts on from its base), and
// removes the emptied groups; a file that cannot be moved (a name every
// number of which is taken would be one) stays in its group and is warned
// of. Nothing in ERROR is replaced.
TEST_F(StartupTest, EndGathersTheGroupsOfErrorIntoErrorItself) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // file, bytes
    std::vector<std::pair<std::string, std::string>> after;
  };
  const Case cases[] = {
      {"two groups, free names",
       {{"VORLANX/ERROR/0/A.ZIP", "a"}, {"VORLANX/ERROR/1/B.ARJ", "b"}},
       {{"VORLANX/ERROR/A.ZIP", "a"}, {"VORLANX/ERROR/B.ARJ", "b"}}},
      {"a name taken in ERROR",
       {{"VORLANX/ERROR/X.ZIP", "earlier"}, {"VORLANX/ERROR/0/X.ZIP", "new"}},
       {{"VORLANX/ERROR/X.ZIP", "earlier"}, {"VORLANX/ERROR/X~1.ZIP", "new"}}},
      {"MOVE's own ~N name taken in ERROR",
       {{"VORLANX/ERROR/X.ZIP", "1"},
        {"VORLANX/ERROR/X~1.ZIP", "2"},
        {"VORLANX/ERROR/0/X~1.ZIP", "3"}},
       {{"VORLANX/ERROR/X.ZIP", "1"},
        {"VORLANX/ERROR/X~1.ZIP", "2"},
        {"VORLANX/ERROR/X~2.ZIP", "3"}}},
      {"a long base cut to stay 8.3",
       {{"VORLANX/ERROR/LONGNAME.ZIP", "1"}, {"VORLANX/ERROR/0/LONGNAME.ZIP", "2"}},
       {{"VORLANX/ERROR/LONGNAME.ZIP", "1"}, {"VORLANX/ERROR/LONGNA~1.ZIP", "2"}}},
      {"a group's file of a name taken as another case",
       {{"VORLANX/ERROR/y.zip", "1"}, {"VORLANX/ERROR/0/Y.ZIP", "2"}},
       {{"VORLANX/ERROR/Y~1.ZIP", "2"}, {"VORLANX/ERROR/y.zip", "1"}}},  // in byte order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat.messages.clear();
    fs::remove_all(plat.Host("VORLANX"));
    for (const auto& [file, bytes] : c.before) plat.WriteFile(file, bytes);
    EndRun(run);
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& e : fs::recursive_directory_iterator(plat.Host("VORLANX"))) {
      if (!e.is_regular_file()) continue;
      after.emplace_back(
          "VORLANX/" + fs::relative(e.path(), plat.Host("VORLANX")).string(),
          plat.ReadFile("VORLANX/" + fs::relative(e.path(), plat.Host("VORLANX")).string()));
    }
    std::sort(after.begin(), after.end());
    EXPECT_EQ(c.after, after);
    EXPECT_FALSE(fs::exists(plat.Host("VORLANX/ERROR/0")));
    EXPECT_FALSE(fs::exists(plat.Host("VORLANX/ERROR/1")));
  }
}

// A held original is known by the stopped batch's line that moved it into
// its holding folder: the note names it with the place it came from, and a
// file of another name in that folder (an extractor's) as no original. For
// a folder the batch names no original of, each file there may be one.
TEST(HeldOriginalsTest, KnownByTheBatchThatHeldThem) {
  const std::string batch = test::DosLines({
      "MD \\VORLANX\\2",
      "@C:\\TOOLS\\MOVE.COM C:\\IN\\OTHER.ZIP \\VORLANX\\2",
      "@MOVE C:\\IN\\100%%.ZIP \\VORLANX\\3",
  });
  struct Case {
    const char* what;
    std::vector<std::string> held;      // files in the holding folders
    std::vector<std::string> said;      // parts of the note
    std::vector<std::string> not_said;  // and what it must not say
  };
  const Case cases[] = {
      {"a planted file where the batch held another",
       {"VORLANX/2/X.TXT"},
       {"C:\\VORLANX\\2\\X.TXT is no original"},
       {"only cop", "stopped before"}},
      {"the original held, a planted file beside it",
       {"VORLANX/2/OTHER.ZIP", "VORLANX/2/X.TXT"},
       {"This file is the only copy of its original: C:\\VORLANX\\2\\OTHER.ZIP (from "
        "C:\\IN\\OTHER.ZIP). Move it back to where it came from. C:\\VORLANX\\2\\X.TXT is no "
        "original"},
       {"X.TXT (from", "X.TXT, ", "the log names"}},
      {"a name with a percent sign",
       {"VORLANX/3/100%.ZIP"},
       {"C:\\VORLANX\\3\\100%.ZIP (from C:\\IN\\100%.ZIP)"},
       {"no original"}},
      {"a folder the batch names no original of",
       {"VORLANX/4/DEMO.ZIP"},
       {"This file is the only copy of its original: C:\\VORLANX\\4\\DEMO.ZIP. Move it back"},
       {"no original"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform plat;
    vorlanx::Run run{plat};
    plat.WriteFile("THEBATCH.BAT", batch);
    for (const std::string& file : c.held) plat.WriteFile(file, "held");
    EndRun(run);
    ASSERT_EQ(1U, plat.messages.size());
    EXPECT_EQ("Archives held aside", plat.messages[0].title);
    const std::string& text = plat.messages[0].text;
    for (const std::string& part : c.said) EXPECT_NE(std::string::npos, text.find(part)) << text;
    for (const std::string& part : c.not_said) {
      EXPECT_EQ(std::string::npos, text.find(part)) << text;
    }
    for (const std::string& file : c.held) EXPECT_EQ("held", plat.ReadFile(file));
  }
}

// While a started batch runs, its work directories are its own.
TEST_F(StartupTest, EndLeavesARunningBatchAlone) {
  plat.WriteFile("THEBATCH.BAT", "MD \\QUIBTMP");
  plat.WriteFile("QUIBTMP/1/A.TXT", "being packed");
  fs::create_directories(plat.Host("VORLANX/ERROR"));
  // The running batch's runner holds the lock on the batch file.
  const int runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
  ASSERT_TRUE(plat.BatchRunning());
  EndRun(run);
  ::close(runner);
  EXPECT_EQ("being packed", plat.ReadFile("QUIBTMP/1/A.TXT"));
  EXPECT_TRUE(plat.messages.empty());
}

// The tidy-up holds the batch lock while it removes folders: a drop of
// another instance that came meanwhile is refused, instead of starting a
// batch in a folder being removed. It gives the lock up at its end.
TEST(EndRunTest, HoldsTheBatchLockWhileItTidies) {
  struct LockWatchingPlatform : test::TestPlatform {
    bool RemoveTree(const std::string& path) override {
      held_while_removing.push_back(LockDescriptor() >= 0);
      return TestPlatform::RemoveTree(path);
    }
    std::vector<bool> held_while_removing;  // per removal: the lock held
  };
  LockWatchingPlatform plat;
  SetUpDirectories(plat);
  vorlanx::Run run{plat};
  plat.WriteFile("THEBATCH.BAT", "MD \\QUIBTMP");
  plat.WriteFile("QUIBTMP/1/A.TXT", "left by a stopped batch");

  EndRun(run);

  EXPECT_EQ(std::vector<bool>{true}, plat.held_while_removing);
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
  EXPECT_EQ(-1, plat.LockDescriptor());
}

}  // namespace
}  // namespace vorlanx
