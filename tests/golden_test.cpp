// Whole batches, and a log, compared byte for byte with the files under
// tests/data/batches: the extraction line of every kind that can be
// extracted, and the creation and comment lines of every target, as a drop
// writes them. With VORLANX_UPDATE_GOLDEN=1 in the environment the test
// writes the files instead (see tests/data/batches/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archivers/archivers.h"
#include "core/drop.h"
#include "core/log.h"
#include "recognition/identify.h"
#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

bool Updating() {
  const char* update = std::getenv("VORLANX_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Compares `actual` with the golden file `name`, or writes it in update
// mode.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VORLANX_TEST_DATA) + "/batches/" + name;
  if (Updating()) {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return ::testing::AssertionFailure()
           << path << " is missing; VORLANX_UPDATE_GOLDEN=1 writes it";
  }
  std::ostringstream expected;
  expected << in.rdbuf();
  ::testing::AssertionResult same = test::SameBytes(expected.str(), actual);
  if (!same) same << "(" << path << "; VORLANX_UPDATE_GOLDEN=1 rewrites it after a change)";
  return same;
}

// `head` followed by blanks up to `size` bytes.
std::string Padded(std::string head, std::size_t size = 40) {
  head.resize(std::max(size, head.size()), ' ');
  return head;
}

// Every kind a conversion list can hold, HA and LHASFX included.
void ConvertEveryKind(Settings& s) {
  s.conversion_list = {};
  std::size_t entry = 0;
  for (const Archiver& a : Archivers()) s.conversion_list[entry++] = a.kind;
}

// A host folder of the test's own, removed at its end: the DOS tools drive.
struct ToolsFolder {
  ToolsFolder() : path(test::MakeTemporaryDirectory("vorlanx-tools")) {
    std::ofstream(path + "/MOVE.COM", std::ios::binary) << "\xC3";    // RET
    std::ofstream(path + "/VCHECK.COM", std::ios::binary) << "\xC3";  // RET
  }
  ~ToolsFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  ToolsFolder(const ToolsFolder&) = delete;
  ToolsFolder& operator=(const ToolsFolder&) = delete;
  std::string path;
};

// One dropped file of a kind: its name under C:\IN and its bytes.
struct KindFile {
  ArchiveKind kind;
  const char* name;
  std::string bytes;
};

// A file of every kind that can be extracted: by its name where the kind
// has a name test, else by its content.
std::vector<KindFile> FileOfEveryKind() {
  const std::string named = "known by its name";
  return {
      {PKZIP2, "PKZIP2.ZIP", test::Zip2()},
      {PKZIP1, "PKZIP1.ZIP", Padded(std::string("PK\x03\x04\x0A\x00", 6), 30)},
      {ARJ, "ARJ.ARJ", test::ArjStart(0)},
      {LHA, "LHA.LZH", named},
      {SQZ, "SQZ.SQZ", named},
      {HAP, "HAP.HAP", named},
      {ARC6, "ARC6.ARC", named},
      {PAK, "PAK.PAK", named},
      {ZOO, "ZOO.ZOO", named},
      {DWC, "DWC.DWC", named},
      {ICE, "ICE.ICE", named},
      {LHARC, "LHARC.EXE", Padded(" SFX 1.13", 120)},  // a self-extractor's stub
      {LARC, "LARC.DAT",
       Padded(std::string("\x1F\x00-lz5-", 7) + std::string(14, '\0'))},  // level 0
      {HYPER, "HYPER.HYP", named},
      {UC2, "UC2.DAT", Padded("UC2\x1A")},
      {LIMIT, "LIMIT.LIM", named},
  };
}

// The programs of the archiver table, the scanner's and PKZIP's (comment
// lines) under the names DOS finds them by.
const char* const kPrograms[] = {
    "PKUNZIP.EXE", "PKZIP.EXE", "ARJ.EXE", "LHA.EXE",   "SQZ.EXE",    "HAP.EXE",
    "ARC.EXE",     "PAK.EXE",   "ZOO.EXE", "DWC.EXE",   "ICE.EXE",    "LHARC.EXE",
    "LARC.EXE",    "HYPER.EXE", "UC.EXE",  "LIMIT.EXE", "TBSCAN.EXE",
};

// One drop of a file of every kind that can be extracted, to ARJ, with the
// scan and both comment switches on and every program on the DOS path (MOVE
// on the tools drive): every extraction line, every program by its path,
// and the log of it all.
TEST(GoldenTest, EveryKindToArj) {
  test::TestPlatform plat;
  plat.checks_conversions = true;
  ToolsFolder tools;
  plat.SetDosPrograms("C:\\ARC", tools.path);
  for (const char* program : kPrograms)
    plat.WriteFile(std::string("ARC/") + program, test::DosExe());
  plat.WriteFile("COMMENT", "Converted by Vorlanx");

  const std::vector<KindFile> files = FileOfEveryKind();
  std::vector<std::string> dropped;
  for (const KindFile& f : files) {
    plat.WriteFile(std::string("IN/") + f.name, f.bytes);
    dropped.push_back(std::string("C:\\IN\\") + f.name);
    // Each fixture is what it stands for.
    EXPECT_EQ(f.kind, IdentifyArchive(plat, dropped.back()).kind) << f.name;
  }
  // Every kind that can be extracted has its file.
  for (const Archiver& a : Archivers()) {
    if (!CanExtract(a.kind)) continue;
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const KindFile& f) {
      return f.kind == a.kind;
    })) << a.word;
  }

  vorlanx::Run run{plat};
  ConvertEveryKind(run.settings);
  run.settings.target = ARJ;
  run.settings.scan = true;
  run.settings.scanner = Scanner::kTbscan;
  run.settings.scanner_program = "TBSCAN.EXE ";
  run.settings.scanner_switches = " ad";
  run.settings.take_executables = true;
  run.settings.strip_comment = true;
  run.settings.add_comment = true;
  run.settings.comment_file = "C:\\COMMENT";
  run.settings.log_file = "C:\\VORLANX.LOG";
  WriteLogBanner(run);

  EXPECT_TRUE(HandleDrop(run, dropped).written);
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_EQ(files.size(), run.batch.archives);
  EXPECT_TRUE(MatchesGolden("EVERYKIND.BAT", plat.ReadFile("THEBATCH.BAT")));
  EXPECT_TRUE(MatchesGolden("EVERYKIND.LOG", plat.ReadFile("VORLANX.LOG")));
}

// One drop of C:\IN\DEMO.ZIP (PKZIP 2) for every target, and for none: the
// creation lines of each, with the comment lines of the targets that take
// comments, the programs by the bare names the archiver table gives them
// (no DOS path is set).
TEST(GoldenTest, DemoZipToEveryTarget) {
  std::vector<ArchiveKind> targets;
  for (const Archiver& a : Archivers()) {
    if (a.target) targets.push_back(a.kind);
  }
  targets.push_back(NO_TARGET);
  for (const ArchiveKind target : targets) {
    const Archiver* row = FindArchiver(target);
    const std::string name = row ? std::string("TO_") + row->word + ".BAT" : "NO_TARGET.BAT";
    SCOPED_TRACE(name);
    test::TestPlatform plat;
    plat.checks_conversions = true;
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    plat.WriteFile("COMMENT", "Converted by Vorlanx");
    vorlanx::Run run{plat};
    ConvertEveryKind(run.settings);
    run.settings.target = target;
    run.settings.strip_comment = true;
    run.settings.add_comment = true;
    run.settings.comment_file = "C:\\COMMENT";
    EXPECT_TRUE(HandleDrop(run, {"C:\\IN\\DEMO.ZIP"}).written);
    EXPECT_TRUE(plat.messages.empty());
    EXPECT_TRUE(MatchesGolden(name, plat.ReadFile("THEBATCH.BAT")));
  }
}

}  // namespace
}  // namespace vorlanx
