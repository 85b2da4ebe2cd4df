// The check tool's logic (dos/vcheck.c) on the host, with the POSIX
// stand-in for its DOS calls: the list MANIFEST writes, what COMPARE makes
// of a copy with one fault at a time, MEMBERS on a members file written by
// WriteMembersFile, STAMP, and the runs that must end with 2.
#include "vcheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/members_file.h"
#include "recognition/stamp.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// A file of a tree: its path ('/' between the parts), its bytes, and its
// DOS attributes as the stand-in shows them.
struct TreeFile {
  std::string path;
  std::string bytes;
  int attrs = 0;  // VC_ATTR_HIDDEN, VC_ATTR_SYSTEM
};

// A change to the copy of a tree: what a faulty packer or extractor did.
using Fault = std::function<void(const fs::path& copy)>;

Fault Remove(const std::string& path) {
  return [path](const fs::path& copy) { ASSERT_TRUE(fs::remove_all(copy / path) > 0) << path; };
}
Fault ChangeByte(const std::string& path, std::size_t at) {
  return [path, at](const fs::path& copy) {
    std::fstream f(copy / path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    const char c = static_cast<char>(f.get());
    f.seekp(static_cast<std::streamoff>(at));
    f.put(static_cast<char>(c ^ 1));
  };
}
Fault Truncate(const std::string& path, std::uintmax_t size) {
  return [path, size](const fs::path& copy) { fs::resize_file(copy / path, size); };
}
Fault Add(const std::string& path) {
  return [path](const fs::path& copy) {
    fs::create_directories((copy / path).parent_path());
    std::ofstream(copy / path) << "more";
  };
}
Fault Move(const std::string& from, const std::string& to) {
  return [from, to](const fs::path& copy) { fs::rename(copy / from, copy / to); };
}
Fault Both(Fault a, Fault b) {
  return [a, b](const fs::path& copy) {
    a(copy);
    b(copy);
  };
}

// A work folder with what the batch meets in archives: an empty file,
// nested folders, hidden and system files, two files of one size and CRC,
// an empty folder (which no list names).
const std::vector<TreeFile> kRich = {
    {"EMPTY.DAT", ""},
    {"A.TXT", "hello\r\n"},
    {"SUB/README.TXT", "read me first"},
    {"SUB/DEEP/ER/B.BIN", std::string(1000, 'x')},
    {"HIDDEN.SYS", "hidden", VC_ATTR_HIDDEN},
    {"SYSTEM.BIN", "system", VC_ATTR_SYSTEM},
    {"TWIN1/SAME.TXT", "twin"},
    {"TWIN2/SAME.TXT", "twin"},
};

class VcheckTest : public ::testing::Test {
 protected:
  // Host path of a name under the test's drive.
  std::string Host(const std::string& relative) const { return plat_.Host(relative); }

  void MakeTree(const std::string& folder, const std::vector<TreeFile>& files) const {
    fs::create_directories(Host(folder));
    for (const TreeFile& f : files) {
      const fs::path p = fs::path(Host(folder)) / f.path;
      fs::create_directories(p.parent_path());
      std::ofstream(p, std::ios::binary) << f.bytes;
      mode_t mode = 0644;
      if (f.attrs & VC_ATTR_HIDDEN) mode |= S_IXUSR;
      if (f.attrs & VC_ATTR_SYSTEM) mode |= S_IXGRP;
      ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    }
  }

  // Runs the tool with these arguments; its exit code.
  static int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "VCHECK");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return vc_run(static_cast<int>(args.size()), argv.data());
  }

  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The report's one line, without its CR LF.
  std::string Report() const {
    const std::string r = Read("REPORT.TXT");
    EXPECT_TRUE(r.size() >= 2 && r.substr(r.size() - 2) == "\r\n") << r;
    return r.size() >= 2 ? r.substr(0, r.size() - 2) : r;
  }

  // A members file as WriteMembersFile writes it.
  void WriteMembers(const std::vector<ArchiveMember>& members) {
    const std::unique_ptr<File> out = plat_.Open("C:\\MEMBERS.BIN", "wb");
    ASSERT_TRUE(out);
    ASSERT_TRUE(WriteMembersFile(*out, members));
  }

  test::TestPlatform plat_;
};

// --- MANIFEST ---------------------------------------------------------------

// The list's lines: each file's size, CRC-32 and path, in the folder's
// order, then END and the count; CR LF after each.
TEST_F(VcheckTest, ManifestListsEveryFileWithSizeAndCrc) {
  MakeTree("WORK", {{"A.TXT", "hello\r\n"},
                    {"SUB/B.BIN", ""},
                    {"SUB/C/FOX.TXT", "The quick brown fox jumps over the lazy dog."}});
  ASSERT_EQ(Run({"MANIFEST", Host("WORK"), Host("LIST.TXT")}), VC_GOOD);
  std::vector<std::string> lines;
  std::stringstream list(Read("LIST.TXT"));
  for (std::string line; std::getline(list, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    lines.push_back(line.substr(0, line.size() - 1));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "END 3");
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"0 00000000 SUB\\B.BIN", "44 519025E9 SUB\\C\\FOX.TXT",
                                             "7 46CE8AAC A.TXT"}));
}

// --- COMPARE: the faults of a conversion, one at a time ---------------------

struct CompareCase {
  const char* what;            // what went wrong, for the test's output
  std::vector<TreeFile> work;  // the original's work folder
  Fault fault;                 // what became of its copy; nullptr: nothing
  int code;                    // COMPARE's exit code
  std::string report;          // the report's line, a regular expression
};

TEST_F(VcheckTest, CompareFindsEveryFaultOfTheCopy) {
  const std::vector<CompareCase> cases = {
      {"a faithful copy", kRich, nullptr, VC_GOOD, "verified, 8 files"},
      {"an empty folder", {}, nullptr, VC_GOOD, "verified, 0 files"},
      {"an empty folder more", kRich, [](const fs::path& c) { fs::create_directory(c / "NEW"); },
       VC_GOOD, "verified, 8 files"},
      {"a file of a subfolder left out", kRich, Remove("SUB/README.TXT"), VC_FAILED,
       R"(the new archive lacks 1 file, first SUB\\README\.TXT)"},
      {"the subfolders left out", kRich,
       Both(Remove("SUB"), Both(Remove("TWIN1"), Remove("TWIN2"))), VC_FAILED,
       R"(the new archive lacks 4 files, first (SUB|TWIN1|TWIN2)\\.*)"},
      {"a hidden file left out", kRich, Remove("HIDDEN.SYS"), VC_FAILED,
       R"(the new archive lacks 1 file, first HIDDEN\.SYS)"},
      {"a system file left out", kRich, Remove("SYSTEM.BIN"), VC_FAILED,
       R"(the new archive lacks 1 file, first SYSTEM\.BIN)"},
      {"one of two files of one size and CRC left out", kRich, Remove("TWIN2/SAME.TXT"), VC_FAILED,
       R"(the new archive lacks 1 file, first TWIN2\\SAME\.TXT)"},
      {"folders flattened", kRich, Move("SUB/README.TXT", "README.TXT"), VC_FAILED,
       R"(the new archive lacks 1 file, first SUB\\README\.TXT)"},
      {"an empty file left out", kRich, Remove("EMPTY.DAT"), VC_FAILED,
       R"(the new archive lacks 1 file, first EMPTY\.DAT)"},
      {"a changed byte", kRich, ChangeByte("A.TXT", 2), VC_FAILED, R"(A\.TXT differs)"},
      {"a truncated file", kRich, Truncate("SUB/DEEP/ER/B.BIN", 999), VC_FAILED,
       R"(SUB\\DEEP\\ER\\B\.BIN differs)"},
      {"an empty file grown", kRich, Truncate("EMPTY.DAT", 1), VC_FAILED, R"(EMPTY\.DAT differs)"},
      {"two changed files", kRich, Both(ChangeByte("A.TXT", 0), ChangeByte("TWIN1/SAME.TXT", 0)),
       VC_FAILED, R"(2 files differ, first (A\.TXT|TWIN1\\SAME\.TXT))"},
      {"a file more", kRich, Add("SUB/EXTRA.TXT"), VC_FAILED, "the new archive holds 1 file more"},
      {"two files more", kRich, Both(Add("X.TXT"), Add("NEW/Y.TXT")), VC_FAILED,
       "the new archive holds 2 files more"},
      {"a file missing and one more", kRich, Both(Remove("A.TXT"), Add("B.TXT")), VC_FAILED,
       R"(the new archive lacks 1 file, first A\.TXT)"},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("WORK"));
    fs::remove_all(Host("CHECK"));
    MakeTree("WORK", c.work);
    MakeTree("CHECK", c.work);
    if (c.fault) c.fault(Host("CHECK"));
    ASSERT_EQ(Run({"MANIFEST", Host("WORK"), Host("LIST.TXT")}), VC_GOOD);
    EXPECT_EQ(Run({"COMPARE", Host("CHECK"), Host("LIST.TXT"), Host("REPORT.TXT")}), c.code);
    EXPECT_TRUE(std::regex_match(Report(), std::regex(c.report))) << Report();
  }
}

// --- MEMBERS ----------------------------------------------------------------

ArchiveMember M(const std::string& name, const std::string& bytes, bool directory = false) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return {name, static_cast<std::uint32_t>(bytes.size()), Crc32(data, bytes.size()), directory};
}

struct MembersCase {
  const char* what;                 // the extraction, for the test's output
  std::vector<TreeFile> extracted;  // what it gave
  int code;                         // MEMBERS' exit code
  const char* report;               // the report's line
};

// Members whose names the extractor changed still count; two members of
// one size and CRC need two files; a file of no member is no loss.
TEST_F(VcheckTest, MembersCountsEachMemberOnce) {
  const std::vector<ArchiveMember> members = {
      M("DOCS/", "", true), M("DOCS/LONGNAME.TXT", "a long name"), M("ONE.TXT", "twin"),
      M("TWO.TXT", "twin"), M("EMPTY.DAT", "")};
  const std::vector<MembersCase> cases = {
      {"every member, names shortened",
       {{"DOCS/LONGNA~1.TXT", "a long name"},
        {"ONE.TXT", "twin"},
        {"TWO.TXT", "twin"},
        {"EMPTY.DAT", ""}},
       VC_GOOD,
       "all 4 members"},
      {"every member and a file more",
       {{"LONGNAME.TXT", "a long name"},
        {"ONE.TXT", "twin"},
        {"TWO.TXT", "twin"},
        {"EMPTY.DAT", ""},
        {"README.1ST", "more"}},
       VC_GOOD,
       "all 4 members"},
      {"a member skipped",
       {{"DOCS/LONGNAME.TXT", "a long name"}, {"ONE.TXT", "twin"}, {"TWO.TXT", "twin"}},
       VC_FAILED,
       "the extraction gave 3 of 4 members"},
      {"two members overwrote each other",
       {{"LONGNAME.TXT", "a long name"}, {"ONE.TXT", "twin"}, {"EMPTY.DAT", ""}},
       VC_FAILED,
       "the extraction gave 3 of 4 members"},
      {"a member changed",
       {{"LONGNAME.TXT", "a long namf"},
        {"ONE.TXT", "twin"},
        {"TWO.TXT", "twin"},
        {"EMPTY.DAT", ""}},
       VC_FAILED,
       "the extraction gave 3 of 4 members"},
      {"nothing", {}, VC_FAILED, "the extraction gave 0 of 4 members"},
  };
  WriteMembers(members);
  for (const MembersCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("OUT"));
    MakeTree("OUT", c.extracted);
    EXPECT_EQ(Run({"MEMBERS", Host("OUT"), Host("MEMBERS.BIN"), Host("REPORT.TXT")}), c.code);
    EXPECT_EQ(Report(), c.report);
  }
}

// The records are sorted whatever the directory's order, so that the
// tool's binary search finds each among many.
TEST_F(VcheckTest, MembersFindsEachOfManyMembers) {
  std::vector<ArchiveMember> members;
  std::vector<TreeFile> files;
  for (int i = 300; i-- > 0;) {
    const std::string bytes(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 7));
    // Built piece by piece: GCC 12 at -O3 warns falsely of "literal" + string.
    std::string name = "F";
    name += std::to_string(i);
    std::string path = "D";
    ((path += std::to_string(i / 100)) += '/') += name;
    members.push_back(M(name, bytes));
    files.push_back({path, bytes});
  }
  WriteMembers(members);
  MakeTree("OUT", files);
  EXPECT_EQ(Run({"MEMBERS", Host("OUT"), Host("MEMBERS.BIN"), Host("REPORT.TXT")}), VC_GOOD);
  EXPECT_EQ(Report(), "all 300 members");
}

TEST_F(VcheckTest, MembersFileOfTooManyMembersIsNotWritten) {
  const std::vector<ArchiveMember> members(kLargestMembersFile + 1, M("A", "a"));
  const std::unique_ptr<File> out = plat_.Open("C:\\MEMBERS.BIN", "wb");
  ASSERT_TRUE(out);
  EXPECT_FALSE(WriteMembersFile(*out, members));
}

// --- STAMP ------------------------------------------------------------------

TEST_F(VcheckTest, StampGivesTheDateOfAnotherFile) {
  MakeTree("", {{"OLD.ARJ", "old"}, {"NEW.ZIP", "new"}});
  const auto then = fs::last_write_time(Host("NEW.ZIP")) - std::chrono::hours(24 * 400);
  fs::last_write_time(Host("OLD.ARJ"), then);
  ASSERT_EQ(Run({"STAMP", Host("OLD.ARJ"), Host("NEW.ZIP")}), VC_GOOD);
  // DOS keeps the time to two seconds.
  const auto apart = fs::last_write_time(Host("NEW.ZIP")) - then;
  EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2));
}

// CLEAN empties a read-back folder, subfolders and hidden files too, and
// keeps the folder; a folder that is not there ends with 2.
TEST_F(VcheckTest, CleanEmptiesTheFolderAndKeepsIt) {
  MakeTree("BACK", {{"A.TXT", "a"}, {"SUB/DEEP/B.TXT", "b"}, {"SUB/.HIDDEN", "h"}, {"EMPTY", ""}});
  MakeTree("KEEP", {{"C.TXT", "c"}});
  EXPECT_EQ(Run({"CLEAN", Host("BACK")}), VC_GOOD);
  EXPECT_TRUE(fs::is_directory(Host("BACK")));
  EXPECT_TRUE(fs::is_empty(Host("BACK")));
  EXPECT_TRUE(fs::exists(Host("KEEP/C.TXT")));
  EXPECT_EQ(Run({"CLEAN", Host("GONE")}), VC_BROKEN);
}

// --- What the tool cannot do: exit 2 ------------------------------------------

TEST_F(VcheckTest, RunsThatCannotDoTheirJobEndWithTwo) {
  MakeTree("WORK", {{"A.TXT", "a"}, {"SUB/B.TXT", "b"}});
  ASSERT_EQ(Run({"MANIFEST", Host("WORK"), Host("LIST.TXT")}), VC_GOOD);
  const std::string list = Read("LIST.TXT");
  plat_.WriteFile("CUT.TXT", list.substr(0, list.find("END")));
  plat_.WriteFile("COUNT.TXT", list.substr(0, list.find("END")) + "END 3\r\n");
  plat_.WriteFile("LONG.TXT", "1 00000000 LONGNAME1.TXT\r\nEND 1\r\n");
  plat_.WriteFile("UP.TXT", "1 00000000 ..\\A.TXT\r\nEND 1\r\n");
  plat_.WriteFile("HEX.TXT", "1 0000000g A.TXT\r\nEND 1\r\n");
  plat_.WriteFile("VCM0.BIN", std::string("VCM0\0\0\0\0", 8));
  plat_.WriteFile("SHORT.BIN", std::string("VCM1\2\0\0\0\1\0\0\0\1\0\0\0", 16));
  plat_.WriteFile("LONGER.BIN", std::string("VCM1\0\0\0\0\1\0\0\0\1\0\0\0", 16));
  plat_.WriteFile("UNSORTED.BIN", std::string("VCM1\2\0\0\0\2\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0", 24));
  const std::string work = Host("WORK"), report = Host("REPORT.TXT");
  const std::string deep(VC_PATH_MAX + 1, 'D');
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"CHECK", work, Host("LIST.TXT")},
      {"MANIFEST", work},
      {"MANIFEST", work, Host("LIST.TXT"), report},
      {"STAMP", Host("WORK/A.TXT")},
      {"MANIFEST", Host("GONE"), Host("NEW.TXT")},
      {"MANIFEST", work, Host("GONE/NEW.TXT")},
      {"MANIFEST", work, "/dev/full"},
      {"MANIFEST", deep, Host("NEW.TXT")},
      {"COMPARE", work, Host("GONE.TXT"), report},
      {"COMPARE", work, Host("CUT.TXT"), report},
      {"COMPARE", work, Host("COUNT.TXT"), report},
      {"COMPARE", work, Host("LONG.TXT"), report},
      {"COMPARE", work, Host("UP.TXT"), report},
      {"COMPARE", work, Host("HEX.TXT"), report},
      {"COMPARE", Host("GONE"), Host("LIST.TXT"), report},
      {"COMPARE", work, Host("LIST.TXT"), "/dev/full"},
      {"MEMBERS", work, Host("GONE.BIN"), report},
      {"MEMBERS", work, Host("VCM0.BIN"), report},
      {"MEMBERS", work, Host("SHORT.BIN"), report},
      {"MEMBERS", work, Host("LONGER.BIN"), report},
      {"MEMBERS", work, Host("UNSORTED.BIN"), report},
      {"STAMP", Host("GONE"), Host("WORK/A.TXT")},
      {"STAMP", Host("WORK/A.TXT"), Host("GONE")},
  };
  for (const std::vector<std::string>& run : runs) {
    std::string line;
    for (const std::string& a : run) (line += a) += ' ';
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(run), VC_BROKEN);
  }
  // A list not written whole is not left behind; the device is.
  EXPECT_FALSE(fs::exists(Host("NEW.TXT")));
  EXPECT_FALSE(fs::exists(Host("GONE")));
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// The reason of a COMPARE that could not be done stands in its report.
TEST_F(VcheckTest, ReportSaysWhyTheCheckCouldNotBeDone) {
  EXPECT_EQ(Run({"COMPARE", Host("GONE"), Host("LIST.TXT"), Host("REPORT.TXT")}), VC_BROKEN);
  EXPECT_EQ(Report(), "cannot read the list " + Host("LIST.TXT"));
}

// A tree nested deeper than DOS's paths reach is refused, not cut short.
TEST_F(VcheckTest, TreeDeeperThanDosPathsIsRefused) {
  std::string deep = "WORK";
  while (Host(deep).size() <= VC_PATH_MAX) deep += "/ABCDEFGH";
  MakeTree("", {{deep + "/A.TXT", "a"}});
  EXPECT_EQ(Run({"MANIFEST", Host("WORK"), Host("LIST.TXT")}), VC_BROKEN);
  EXPECT_FALSE(fs::exists(Host("LIST.TXT")));
}

}  // namespace
}  // namespace vorlanx
