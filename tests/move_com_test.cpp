// MOVE.COM in real DOSBox, started by the runner as every batch is: the
// moves, the free names that keep earlier files, and the failures that
// leave the file where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/dosbox.h"
#include "tests/support/headless_platform.h"
#include "tests/support/run_program.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

class MoveComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::OnPath("dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
    ASSERT_TRUE(fs::exists(VORLANX_BUILD_DIR "/dos/MOVE.COM"));
    // A blank and a '%' in the host path: both must survive the way to DOSBox.
    root_ = test::MakeTemporaryDirectory("vorlanx move%");
  }
  void TearDown() override {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

  void Write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = fs::path(root_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // Every file under drive C: with its contents, the batch's own files aside.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (!e.is_regular_file()) continue;
      const std::string rel = fs::relative(e.path(), root_).string();
      if (rel == "THEBATCH.BAT" || rel == "CODES.TXT" || rel == "dosbox.log") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      files[rel] = s.str();
    }
    return files;
  }

  // Runs the MOVE command lines in one DOSBox session and returns the exit
  // code of each, "0" or "1" (as IF ERRORLEVEL saw it).
  std::vector<std::string> RunMoves(const std::vector<std::string>& moves) const {
    std::string batch = "@ECHO OFF";
    for (const std::string& m : moves) {
      batch += "\r\n" + m + "\r\nIF ERRORLEVEL 1 ECHO 1>>\\CODES.TXT" +
               "\r\nIF NOT ERRORLEVEL 1 ECHO 0>>\\CODES.TXT";
    }
    Write("THEBATCH.BAT", batch);
    RunnerSettings s;
    s.drive_dir = root_;
    s.tools_dir = VORLANX_BUILD_DIR "/dos";
    s.console_log = root_ + "/dosbox.log";
    const DosboxStart started = StartDosbox(s, -1);
    EXPECT_GT(started.pid, 0) << started.error;
    EXPECT_EQ(WaitBatch(started.pid), 0);

    std::vector<std::string> codes;
    std::ifstream in(fs::path(root_) / "CODES.TXT", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      codes.push_back(line);
    }
    return codes;
  }

  std::string root_;  // host directory of drive C:
};

// Moves that succeed, in one run: a plain move; the same name twice more
// (~1, then ~2, the earlier files kept); an 8-character base, cut so that
// the number fits; a name without extension; a '%' in the name; DIR with a
// trailing backslash, with a drive, or the root; blanks and tabs between the
// words.
TEST_F(MoveComTest, MovesUnderTheFirstFreeName) {
  Write("IN/DEMO.ZIP", "first");
  Write("IN2/DEMO.ZIP", "second");
  Write("IN3/demo.zip", "third");
  Write("IN/LONGNAME.ARJ", "long");
  Write("IN/NOEXT", "noext");
  Write("IN/A%B.LZH", "percent");
  Write("IN/ROOT.ZOO", "root");
  Write("VORLANX/ERROR/LONGNAME.ARJ", "old long");
  for (int n = 1; n <= 9; ++n) Write("VORLANX/ERROR/LONGNA~" + std::to_string(n) + ".ARJ", "");
  Write("VORLANX/ERROR/NOEXT", "old noext");

  const std::vector<std::string> codes = RunMoves({
      "MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "MOVE C:\\IN2\\DEMO.ZIP \\VORLANX\\ERROR\\",
      "MOVE \t C:\\IN3\\DEMO.ZIP  \t  C:\\VORLANX\\ERROR \t ",
      "MOVE \\IN\\LONGNAME.ARJ \\VORLANX\\ERROR",
      "MOVE IN\\NOEXT \\VORLANX\\ERROR",
      "MOVE C:\\IN\\A%%B.LZH \\VORLANX\\ERROR",
      "MOVE C:\\IN\\ROOT.ZOO \\",
  });
  EXPECT_EQ(codes, std::vector<std::string>(7, "0"));

  std::map<std::string, std::string> expected = {
      {"VORLANX/ERROR/DEMO.ZIP", "first"},
      {"VORLANX/ERROR/DEMO~1.ZIP", "second"},
      {"VORLANX/ERROR/DEMO~2.ZIP", "third"},
      {"VORLANX/ERROR/LONGNAME.ARJ", "old long"},
      {"VORLANX/ERROR/LONGN~10.ARJ", "long"},
      {"VORLANX/ERROR/NOEXT", "old noext"},
      {"VORLANX/ERROR/NOEXT~1", "noext"},
      {"VORLANX/ERROR/A%B.LZH", "percent"},
      {"ROOT.ZOO", "root"},
  };
  for (int n = 1; n <= 9; ++n) expected["VORLANX/ERROR/LONGNA~" + std::to_string(n) + ".ARJ"] = "";
  EXPECT_EQ(Files(), expected);
}

// Moves that fail, in one run: each ends with exit code 1 and nothing on
// the drive changes.
TEST_F(MoveComTest, FailsAndLeavesEverythingInPlace) {
  Write("IN/DEMO.ZIP", "demo");
  Write("IN/SUB/KEEP.TXT", "keep");
  Write("NOTADIR", "file");
  Write("VORLANX/ERROR/OLD.ZIP", "old");
  const std::map<std::string, std::string> before = Files();

  const std::string blanks(110, ' ');
  const std::vector<std::string> moves = {
      "MOVE",                                      // no arguments
      "MOVE C:\\IN\\DEMO.ZIP",                     // one
      "MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR X",  // three
      "MOVE C:\\IN\\GONE.ZIP \\VORLANX\\ERROR",    // no such file
      "MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\NOPE",     // no such directory
      "MOVE C:\\IN\\DEMO.ZIP \\NOTADIR",           // a file as the directory
      "MOVE C:\\IN\\SUB \\VORLANX\\ERROR",         // a directory as the file
      "MOVE C:\\IN\\*.ZIP \\VORLANX\\ERROR",       // wildcards
      "MOVE C:\\IN\\ \\VORLANX\\ERROR",            // no file name
      // The command tail holds 126 characters: DIR is cut off.
      "MOVE " + blanks + "C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
  };
  EXPECT_EQ(RunMoves(moves), std::vector<std::string>(moves.size(), "1"));
  EXPECT_EQ(Files(), before);
}

// MOVE /E FILE says by its exit code whether FILE is there as a file, and
// moves nothing: 0 for a file (in any case of its switch), 1 for a missing
// name, a directory, wildcards, a missing argument or one too many.
TEST_F(MoveComTest, TellsWhetherAFileIsThere) {
  Write("IN/DEMO.ARJ", "new");
  Write("IN/SUB/KEEP.TXT", "keep");
  const std::map<std::string, std::string> before = Files();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MOVE /E C:\\IN\\DEMO.ARJ", "0"},
      {"MOVE /e \\IN\\DEMO.ARJ", "0"},
      {"MOVE /E C:\\IN\\GONE.ARJ", "1"},
      {"MOVE /E C:\\IN\\SUB", "1"},
      {"MOVE /E C:\\IN\\*.ARJ", "1"},
      {"MOVE /E C:\\NOPE\\DEMO.ARJ", "1"},
      {"MOVE /E", "1"},
      {"MOVE /E C:\\IN\\DEMO.ARJ X", "1"},
  };
  std::vector<std::string> lines, expected;
  for (const auto& [line, code] : cases) {
    lines.push_back(line);
    expected.push_back(code);
  }
  EXPECT_EQ(RunMoves(lines), expected);
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace vorlanx
