// VCHECK.COM in real DOSBox, started by the runner as every batch is, on
// real files: the list of a work folder and the comparison of copies with
// one fault each, on drive C: and on a drive of the folder's own as the
// batch mounts it; hidden and system files on a FAT image; the member
// check; the date; the runs that end with 2, a full disk among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/members_file.h"
#include "host/dosbox.h"
#include "recognition/stamp.h"
#include "tests/e2e_drive.h"
#include "tests/support/run_program.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

class VcheckDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::OnPath("dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
    ASSERT_TRUE(fs::exists(VORLANX_BUILD_DIR "/dos/VCHECK.COM"));
  }

  // Runs the command lines in one DOSBox session and returns the exit code
  // of each, "0", "1" or "2".
  std::vector<std::string> RunLines(const std::vector<std::string>& lines) {
    std::string batch = "@ECHO OFF";
    for (const std::string& l : lines) {
      batch += "\r\n" + l;
      batch += "\r\nIF NOT ERRORLEVEL 1 ECHO 0>>\\CODES.TXT";
      batch += "\r\nIF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO 1>>\\CODES.TXT";
      batch += "\r\nIF ERRORLEVEL 2 ECHO 2>>\\CODES.TXT";
    }
    plat_.WriteFile("THEBATCH.BAT", batch + "\r\n");
    RunnerSettings s;
    s.drive_dir = plat_.Host("");
    s.tools_dir = VORLANX_BUILD_DIR "/dos";
    s.console_log = plat_.Host("DOSBOX.LOG");
    const DosboxStart started = StartDosbox(s, -1);
    EXPECT_GT(started.pid, 0) << started.error;
    EXPECT_EQ(WaitBatch(started.pid), 0);
    RemoveBatchCopy(started.batch_dir);

    std::vector<std::string> codes;
    std::stringstream in(plat_.ReadFile("CODES.TXT"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      codes.push_back(line);
    }
    fs::remove(plat_.Host("CODES.TXT"));
    return codes;
  }

  // A report's line without its CR LF.
  std::string Report(const std::string& name) const {
    std::string r = plat_.ReadFile(name);
    if (r.size() >= 2 && r.substr(r.size() - 2) == "\r\n") r.resize(r.size() - 2);
    return r;
  }

  // Writes the files of `tree` under the folder `folder` of drive C:.
  void WriteTree(const std::string& folder,
                 const std::vector<std::pair<std::string, std::string>>& tree) const {
    fs::create_directories(plat_.Host(folder));
    for (const auto& [path, bytes] : tree) plat_.WriteFile(folder + "/" + path, bytes);
  }

  static std::string CrcHex(const std::string& bytes) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X",
                  Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return hex;
  }

  test::TestPlatform plat_;
};

// Bytes that fill several of the tool's read buffers.
std::string Big() {
  std::string bytes(200000, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST_F(VcheckDosTest, ListsAFolderAndComparesCopies) {
  const std::vector<std::pair<std::string, std::string>> work = {
      {"A.TXT", "hello\r\n"},      {"EMPTY.DAT", ""},          {"SUB/README.TXT", "read me"},
      {"SUB/DEEP/BIG.BIN", Big()}, {"TWIN1/SAME.TXT", "twin"}, {"TWIN2/SAME.TXT", "twin"},
  };
  WriteTree("WORK", work);
  WriteTree("GOOD", work);
  WriteTree("LACKS", work);
  fs::remove(plat_.Host("LACKS/SUB/README.TXT"));
  WriteTree("CHANGED", work);
  std::string changed = Big();
  changed[150000] = static_cast<char>(changed[150000] ^ 0x40);
  plat_.WriteFile("CHANGED/SUB/DEEP/BIG.BIN", changed);
  WriteTree("MORE", work);
  plat_.WriteFile("MORE/TWIN1/EXTRA.TXT", "x");
  // A folder as the batch gives it a drive of its own, and its copy.
  WriteTree("OWN/W", work);
  WriteTree("OWN/V", work);

  const std::vector<std::string> codes = RunLines({
      "VCHECK MANIFEST C:\\WORK C:\\LIST.TXT",
      "VCHECK COMPARE C:\\GOOD C:\\LIST.TXT C:\\GOOD.TXT",
      "VCHECK COMPARE C:\\LACKS C:\\LIST.TXT C:\\LACKS.TXT",
      "VCHECK COMPARE C:\\CHANGED C:\\LIST.TXT C:\\CHANGED.TXT",
      "VCHECK COMPARE C:\\MORE C:\\LIST.TXT C:\\MORE.TXT",
      "Z:\\MOUNT.COM W \"" + plat_.Host("OWN/W") + "\"",
      "Z:\\MOUNT.COM V \"" + plat_.Host("OWN/V") + "\"",
      "VCHECK MANIFEST W:\\ C:\\OWN.TXT",
      "VCHECK COMPARE V:\\ C:\\OWN.TXT C:\\OWNREP.TXT",
  });
  EXPECT_EQ(codes, (std::vector<std::string>{"0", "0", "1", "1", "1", "0", "0", "0", "0"}));
  EXPECT_EQ(Report("GOOD.TXT"), "verified, 6 files");
  EXPECT_EQ(Report("LACKS.TXT"), "the new archive lacks 1 file, first SUB\\README.TXT");
  EXPECT_EQ(Report("CHANGED.TXT"), "SUB\\DEEP\\BIG.BIN differs");
  EXPECT_EQ(Report("MORE.TXT"), "the new archive holds 1 file more");
  EXPECT_EQ(Report("OWNREP.TXT"), "verified, 6 files");

  // The list holds what the host computes, paths as DOS spells them.
  std::vector<std::string> expected;
  for (auto [path, bytes] : work) {
    std::replace(path.begin(), path.end(), '/', '\\');
    expected.push_back(std::to_string(bytes.size()) + " " + CrcHex(bytes) + " " + path + "\r");
  }
  for (const char* list : {"LIST.TXT", "OWN.TXT"}) {
    std::vector<std::string> lines;
    std::stringstream in(plat_.ReadFile(list));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << list;
    EXPECT_EQ(lines.back(), "END 6\r") << list;
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected) << list;
  }
}

TEST_F(VcheckDosTest, ChecksTheMembersOfAnExtraction) {
  auto member = [](const std::string& name, const std::string& bytes) {
    return ArchiveMember{name, static_cast<std::uint32_t>(bytes.size()),
                         Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                         false};
  };
  {
    const std::unique_ptr<File> out = plat_.Open("C:\\MEMBERS.BIN", "wb");
    ASSERT_TRUE(out);
    ASSERT_TRUE(
        WriteMembersFile(*out, {member("DOCS/LONGNAME.TXT", "long"), member("ONE.TXT", "twin"),
                                member("TWO.TXT", "twin"), member("BIG.BIN", Big())}));
  }
  WriteTree(
      "ALL",
      {{"LONGNAME", "long"}, {"ONE.TXT", "twin"}, {"SUB/TWO.TXT", "twin"}, {"BIG.BIN", Big()}});
  WriteTree("SKIPPED", {{"LONGNAME.TXT", "long"}, {"ONE.TXT", "twin"}, {"BIG.BIN", Big()}});
  // A members file of 40 KB, whose last records lie past what a 16-bit
  // seek reaches.
  {
    std::vector<ArchiveMember> many;
    for (std::size_t n = 1; n <= 5000; ++n) many.push_back(member("M", std::string(n, 'm')));
    const std::unique_ptr<File> out = plat_.Open("C:\\MANY.BIN", "wb");
    ASSERT_TRUE(out);
    ASSERT_TRUE(WriteMembersFile(*out, many));
  }
  WriteTree("FEW", {{"A", std::string(4999, 'm')}, {"B", std::string(5000, 'm')}, {"C", "m"}});
  const std::vector<std::string> codes = RunLines({
      "VCHECK MEMBERS C:\\ALL C:\\MEMBERS.BIN C:\\ALL.TXT",
      "VCHECK MEMBERS C:\\SKIPPED C:\\MEMBERS.BIN C:\\SKIPPED.TXT",
      "VCHECK MEMBERS C:\\FEW C:\\MANY.BIN C:\\FEW.TXT",
  });
  EXPECT_EQ(codes, (std::vector<std::string>{"0", "1", "1"}));
  EXPECT_EQ(Report("ALL.TXT"), "all 4 members");
  EXPECT_EQ(Report("SKIPPED.TXT"), "the extraction gave 3 of 4 members");
  EXPECT_EQ(Report("FEW.TXT"), "the extraction gave 3 of 5000 members");
}

// STAMP sets the date or says that it could not (DOSBox 0.74 answers the
// call that sets a file's date and keeps the date); it never passes
// without the date. The runs that cannot do their job end with 2.
TEST_F(VcheckDosTest, StampAndRefusals) {
  plat_.WriteFile("OLD.ARJ", "old");
  plat_.WriteFile("NEW.ZIP", "new");
  plat_.WriteFile("WORK/A.TXT", "a");
  const auto then = fs::last_write_time(plat_.Host("NEW.ZIP")) - std::chrono::hours(24 * 400);
  fs::last_write_time(plat_.Host("OLD.ARJ"), then);
  const std::string deep(70, 'D');
  const std::vector<std::string> codes = RunLines({
      "VCHECK STAMP C:\\OLD.ARJ C:\\NEW.ZIP",
      "VCHECK",
      "VCHECK COMPARE C:\\WORK C:\\LIST.TXT",
      "VCHECK MANIFEST C:\\WORK C:\\GONE\\LIST.TXT",
      "VCHECK MANIFEST C:\\GONE C:\\LIST.TXT",
      "VCHECK MANIFEST C:\\" + deep + " C:\\LIST.TXT",
      "VCHECK COMPARE C:\\WORK C:\\NOLIST.TXT C:\\REPORT.TXT",
      "VCHECK MEMBERS C:\\WORK C:\\WORK\\A.TXT C:\\REPORT.TXT",
      "VCHECK STAMP C:\\GONE.ARJ C:\\NEW.ZIP",
  });
  ASSERT_EQ(codes.size(), 9u);
  const auto apart = fs::last_write_time(plat_.Host("NEW.ZIP")) - then;
  if (codes[0] == "0") {
    EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2));
  } else {
    EXPECT_EQ(codes[0], "2");
  }
  EXPECT_EQ(std::vector<std::string>(codes.begin() + 1, codes.end()),
            std::vector<std::string>(8, "2"));
  EXPECT_FALSE(fs::exists(plat_.Host("LIST.TXT")));
  EXPECT_EQ(Report("REPORT.TXT"), "not a members file: C:\\WORK\\A.TXT");
}

// A 1.44 MB FAT12 floppy image with hidden, system and read-only files,
// a subfolder and a volume label, as DOSBox's own FAT driver shows their
// attributes (its mounts of host folders show none).
//
//   sector  what
//        0  boot sector: 512 bytes a sector, 1 a cluster, 1 reserved, 2 FATs
//           of 9 sectors, 224 root entries, 2880 sectors, media F0
//     1, 10 the two FATs
//       19  the root folder (14 sectors)
//       33  cluster 2, the first of the data
struct FatFile {
  const char* name;  // 8 + 3 characters, blank-padded, without the dot
  std::uint8_t attr;
  std::uint16_t cluster;
  std::string bytes;  // the file's bytes; a folder's are its entries
};

std::string FatEntry(const FatFile& f) {
  std::string e(32, '\0');
  e.replace(0, 11, f.name);
  e[11] = static_cast<char>(f.attr);
  e[24] = 0x67;  // 1995-03-07
  e[25] = 0x1E;
  e[26] = static_cast<char>(f.cluster & 0xFF);
  e[27] = static_cast<char>(f.cluster >> 8);
  const std::size_t size = (f.attr & 0x18) ? 0 : f.bytes.size();
  for (int i = 0; i < 4; ++i) e[28 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return e;
}

std::string FloppyImage(const std::vector<FatFile>& root, const std::vector<FatFile>& clusters) {
  constexpr std::size_t kSector = 512;
  std::string img(2880 * kSector, '\0');
  const unsigned char boot[] = {0xEB, 0x3C, 0x90, 'V', 'O', 'R', 'L', 'A', 'N', 'X',
                                ' ',  0x00, 0x02, 1,   1,   0,   2,   224, 0,   0x40,
                                0x0B, 0xF0, 9,    0,   18,  0,   2,   0};
  img.replace(0, sizeof boot, reinterpret_cast<const char*>(boot), sizeof boot);
  img[510] = 0x55;
  img[511] = static_cast<char>(0xAA);
  // FAT12: entries 0 and 1 reserved, each used cluster the end of its chain.
  std::string fat(9 * kSector, '\0');
  auto set = [&fat](std::size_t n, unsigned v) {
    const std::size_t at = n * 3 / 2;
    if (n % 2 == 0) {
      fat[at] = static_cast<char>(v & 0xFF);
      fat[at + 1] = static_cast<char>((fat[at + 1] & 0xF0) | ((v >> 8) & 0x0F));
    } else {
      fat[at] = static_cast<char>((fat[at] & 0x0F) | ((v & 0x0F) << 4));
      fat[at + 1] = static_cast<char>(v >> 4);
    }
  };
  set(0, 0xFF0);
  set(1, 0xFFF);
  for (const FatFile& f : clusters) set(f.cluster, 0xFFF);
  img.replace(1 * kSector, fat.size(), fat);
  img.replace(10 * kSector, fat.size(), fat);
  std::string folder;
  for (const FatFile& f : root) folder += FatEntry(f);
  img.replace(19 * kSector, folder.size(), folder);
  for (const FatFile& f : clusters)
    img.replace((33 + f.cluster - 2) * kSector, f.bytes.size(), f.bytes);
  return img;
}

// Hidden and system files are listed, on a FAT drive that keeps their
// attributes; the volume label and the folders are not.
TEST_F(VcheckDosTest, ListsHiddenAndSystemFiles) {
  const FatFile hidden{"HIDDEN  TXT", 0x02, 2, "hidden\r\n"};
  const FatFile system{"SYSTEM  BIN", 0x04, 3, "system"};
  const FatFile plain{"PLAIN   TXT", 0x20, 4, "plain"};
  const FatFile inner{"INNER   TXT", 0x23, 6, "inner"};
  const FatFile label{"VCHECK     ", 0x08, 0, ""};
  const FatFile sub{"SUB        ", 0x10, 5,
                    FatEntry({".          ", 0x10, 5, ""}) +
                        FatEntry({"..         ", 0x10, 0, ""}) + FatEntry(inner)};
  plat_.WriteFile("FLOPPY.IMG", FloppyImage({label, hidden, system, plain, sub},
                                            {hidden, system, plain, sub, inner}));
  WriteTree("COPY", {{"HIDDEN.TXT", hidden.bytes},
                     {"SYSTEM.BIN", system.bytes},
                     {"PLAIN.TXT", plain.bytes},
                     {"SUB/INNER.TXT", inner.bytes}});
  plat_.WriteFile("RUN.BAT",
                  "@ECHO OFF\r\nVCHECK MANIFEST A:\\ C:\\LIST.TXT\r\n"
                  "VCHECK COMPARE C:\\COPY C:\\LIST.TXT C:\\REPORT.TXT\r\n");
  const test::ProgramResult run =
      test::RunProgram({test::OnPath("timeout"),
                        "60",
                        test::OnPath("dosbox"),
                        "-conf",
                        "/dev/null",
                        "-noautoexec",
                        "-c",
                        "MOUNT C \"" + plat_.Host("") + "\"",
                        "-c",
                        "MOUNT Y \"" VORLANX_BUILD_DIR "/dos\"",
                        "-c",
                        "IMGMOUNT A \"" + plat_.Host("FLOPPY.IMG") + "\" -t floppy",
                        "-c",
                        "C:",
                        "-c",
                        "PATH Y:\\",
                        "-c",
                        "CALL RUN.BAT",
                        "-c",
                        "EXIT"},
                       plat_.Host(""), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::stringstream in(plat_.ReadFile("LIST.TXT"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "5 " + CrcHex("plain") + " PLAIN.TXT\r",
                       "5 " + CrcHex("inner") + " SUB\\INNER.TXT\r",
                       "6 " + CrcHex("system") + " SYSTEM.BIN\r",
                       "8 " + CrcHex("hidden\r\n") + " HIDDEN.TXT\r",
                       "END 4\r",
                   }));
  EXPECT_EQ(Report("REPORT.TXT"), "verified, 4 files");
}

// A full disk: DOSBox reports the writes as done and loses the host's
// error, so the tool reads back the size of what it wrote. The list and the
// report then fail with 2, and no list cut short is left.
TEST_F(VcheckDosTest, FullDiskGivesTwo) {
  fs::create_directories(plat_.Host("FULL"));
  e2e::SmallFileSystem small(plat_.Host("FULL"), "64k");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small file system (not root?)";
  ASSERT_TRUE(e2e::LeaveFreePages(plat_.Host("FULL"), "FILL", 0));
  std::vector<std::pair<std::string, std::string>> work;
  for (int i = 0; i < 200; ++i) {
    std::string name = "F";  // piece by piece: GCC 12 at -O3 warns falsely of "F" + string
    (name += std::to_string(i)) += ".TXT";
    work.emplace_back(name, "x");
  }
  WriteTree("WORK", work);
  const std::vector<std::string> codes = RunLines({
      "Z:\\MOUNT.COM D \"" + plat_.Host("FULL") + "\"",
      "VCHECK MANIFEST C:\\WORK D:\\LIST.TXT",
      "VCHECK MANIFEST C:\\WORK C:\\LIST.TXT",
      "VCHECK COMPARE C:\\WORK C:\\LIST.TXT D:\\REPORT.TXT",
  });
  EXPECT_EQ(codes, (std::vector<std::string>{"0", "2", "0", "2"}));
  EXPECT_FALSE(fs::exists(plat_.Host("FULL/LIST.TXT")));
}

}  // namespace
}  // namespace vorlanx
