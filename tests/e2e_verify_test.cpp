// Conversions with stand-in archivers that really store files
// (tests/data/e2e/fakearc.c): the new archive holds what the original did,
// read back by extracting it in DOSBox.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e_drive.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// An original's files: a subfolder two deep, an empty file, two files of
// one name (and bytes) in two folders, and one larger than a read buffer.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"README.TXT", "read me\r\n"},
    {"EMPTY.DAT", ""},
    {"SUB/A.TXT", "twin"},
    {"SUB/DEEP/A.TXT", "twin"},
    {"SUB/DEEP/BIG.BIN", std::string(10000, 'x')},
};

// Drives with the checks on, and off.
const DriveOptions kChecked = {.limit_seconds = kDosboxLimitSeconds, .small = {}, .verify = true};
const DriveOptions kUnchecked = {
    .limit_seconds = kDosboxLimitSeconds, .small = {}, .verify = false};

// Sets `drive` up to convert C:\IN\DEMO.ZIP to ARJ with the storing
// stand-ins and no scanner, adding the comment C:\COMMENT.
void StoringDrive(const DosDrive& drive) {
  drive.Write("VORLANX.CFG",
              "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\COMMENT COMMENT FILE\r\n"
              "YES ADD COMMENT\r\n");
  drive.Write("COMMENT", "a comment\r\n");
  drive.Archiver("PKUNZIP");
  drive.Archiver("ARJ");
  drive.Write("IN/DEMO.ZIP", StoredZip(kFiles));
}

// The files the new archive C:\IN\DEMO.ARJ gives back, extracted on the
// host by the stand-in's format (stored ZIP local headers).
std::vector<std::pair<std::string, std::string>> Unpacked(const std::string& archive) {
  std::vector<std::pair<std::string, std::string>> files;
  const auto get = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(archive[at + static_cast<std::size_t>(i)]);
    }
    return v;
  };
  std::size_t at = 0;
  while (at + 30 <= archive.size() && archive.compare(at, 4, "PK\x03\x04") == 0) {
    const std::uint32_t size = get(at + 18, 4);
    const std::uint32_t name = get(at + 26, 2);
    const std::uint32_t extra = get(at + 28, 2);
    std::string path = archive.substr(at + 30, name);
    std::replace(path.begin(), path.end(), '\\', '/');
    files.emplace_back(path, archive.substr(at + 30 + name + extra, size));
    at += 30 + name + extra + size;
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(EndToEndTest, StoringStandInsCarryEveryFileOver) {
  DosDrive drive(dosbox_, nasm_, timeout_, kChecked);
  StoringDrive(drive);
  // An original twenty years old: the verified new archive gets its date.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  fs::last_write_time(drive.Host("IN/DEMO.ZIP"), old);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.out << r.err;
  EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));
  EXPECT_EQ(old, fs::last_write_time(drive.Host("IN/DEMO.ARJ")));
  auto expected = kFiles;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Unpacked(drive.Read("IN/DEMO.ARJ")));
  EXPECT_NE(std::string::npos,
            r.out.find("converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (verified, 5 files)\n"))
      << r.out;
  EXPECT_FALSE(fs::exists(drive.Host("VORLANX/ERROR/DEMO.ARJ")));
}

// One fault of the stand-ins at a time: the original goes intact into
// ERROR, with whatever new archive was made beside it, and the check's
// end report says why. Columns: the program and its fault (see fakearc.c),
// whether a new archive was made, and what the report says (the first file
// the stand-in finds is the host's directory order).
struct FaultCase {
  const char* program;
  const char* fault;
  bool made;  // the packer ran and its archive went into ERROR
  const char* report;
};
static const FaultCase kFaults[] = {
    {"ARJ", "LEAVE", true, "the new archive lacks 1 file, first "},
    {"ARJ", "BYTE", true, " differs"},
    {"ARJ", "NOSUB", true, "the new archive lacks 3 files, first "},
    {"ARJ", "HALF", true, "the new archive lacks "},
    {"ARJ", "FLAT", true, "the new archive lacks "},
    {"ARJ", "FAIL", true, ""},
    // The comment line rewrites the archive after its creation: the check
    // reads back the archive that stays.
    {"ARJ", "CUT", true, "the new archive lacks 5 files, first "},
    {"PKUNZIP", "SKIP", false, "the extraction gave 4 of 5 members"},
    {"PKUNZIP", "FLAT", false, "the extraction gave 4 of 5 members"},
};

TEST_F(EndToEndTest, EveryFaultLeavesTheOriginalInError) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(std::string(c.program) + " " + c.fault);
    DosDrive drive(dosbox_, nasm_, timeout_, kChecked);
    StoringDrive(drive);
    drive.Fault(c.program, c.fault);
    const std::string original = drive.Read("IN/DEMO.ZIP");

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(3, r.status) << r.out << r.err;
    EXPECT_EQ(original, drive.Read("VORLANX/ERROR/DEMO.ZIP"));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ARJ")));
    EXPECT_EQ(c.made, fs::exists(drive.Host("VORLANX/ERROR/DEMO.ARJ")));
    // A failed creation line has no check's reason.
    const std::string line =
        std::string("moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP") +
        (*c.report ? ": " : "\n");
    const std::size_t at = r.out.find(line);
    ASSERT_NE(std::string::npos, at) << r.out;
    EXPECT_NE(std::string::npos, r.out.substr(at + line.size()).find(c.report)) << r.out;
  }
}

// With the checks off, a packer that fails after writing part of its
// archive still sends that archive into ERROR with the original, whether
// the original was held aside or left in place: neither stands in the
// original's place nor blocks the next drop as a new archive's name taken.
TEST_F(EndToEndTest, UncheckedFailedCreationSendsItsArchiveToError) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "original left in place" : "original held aside");
    DosDrive drive(dosbox_, nasm_, timeout_, kUnchecked);
    StoringDrive(drive);
    if (keep) drive.Write("VORLANX.CFG", drive.Read("VORLANX.CFG") + "NO DELETE FILE\r\n");
    drive.Fault("ARJ", "FAIL");
    const std::string original = drive.Read("IN/DEMO.ZIP");

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(3, r.status) << r.out << r.err;
    EXPECT_EQ(original, drive.Read("VORLANX/ERROR/DEMO.ZIP"));
    EXPECT_TRUE(fs::exists(drive.Host("VORLANX/ERROR/DEMO.ARJ")));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ARJ")));
    EXPECT_NE(std::string::npos,
              r.out.find("moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP"))
        << r.out;
  }
}

// The self-extracting LHA target is checked on its LHA archive, before
// LHA s makes the program of it; with a fault the .LZH goes into ERROR.
TEST_F(EndToEndTest, SelfExtractingTargetIsCheckedOnItsLzh) {
  for (const bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "with a fault" : "good");
    DosDrive drive(dosbox_, nasm_, timeout_, kChecked);
    StoringDrive(drive);
    drive.Write("VORLANX.CFG", "LHASFX ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\n");
    drive.Archiver("LHA");
    if (faulty) drive.Fault("LHA", "LEAVE");

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

    EXPECT_EQ(faulty ? 3 : 0, r.status) << r.out << r.err;
    EXPECT_EQ(!faulty, fs::exists(drive.Host("IN/DEMO.EXE")));
    EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.LZH")));
    EXPECT_EQ(faulty, fs::exists(drive.Host("VORLANX/ERROR/DEMO.ZIP")));
    EXPECT_EQ(faulty, fs::exists(drive.Host("VORLANX/ERROR/DEMO.LZH")));
    // LHA s never ran on a faulty archive.
    const std::vector<std::string> ran = drive.Ran();
    EXPECT_EQ(!faulty, std::any_of(ran.begin(), ran.end(),
                                   [](const std::string& l) { return l.rfind("LHA s ", 0) == 0; }));
  }
}

// verify = no: no check runs, and a packer that leaves a file out goes
// unnoticed, as it did before the checks.
TEST_F(EndToEndTest, VerifyNoRunsNoCheck) {
  DosDrive drive(dosbox_, nasm_, timeout_, kUnchecked);
  StoringDrive(drive);
  drive.Fault("ARJ", "LEAVE");

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.out << r.err;
  EXPECT_FALSE(fs::exists(drive.Host("IN/DEMO.ZIP")));
  EXPECT_EQ(4U, Unpacked(drive.Read("IN/DEMO.ARJ")).size());
  EXPECT_NE(std::string::npos,
            r.out.find("converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)\n"))
      << r.out;
}

}  // namespace
}  // namespace vorlanx
