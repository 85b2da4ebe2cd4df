// Starting the batch in DOSBox: the drives as the preflight sees them, the
// DOS tools' directory, the DOSBox arguments, and DOSBox for real (the lock
// handed on, exit codes seen by the batch, failed starts reported).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dosbox.h"
#include "tests/support/batch_compare.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// A runner's settings for drive C: in `c` and the DOS tools in `tools`.
RunnerSettings SettingsFor(const test::TestPlatform& c, const test::TestPlatform& tools) {
  RunnerSettings s;
  s.drive_dir = c.FileSystem().DriveDir();
  s.tools_dir = tools.FileSystem().DriveDir();
  return s;
}

// Both drives, names ignoring case, regular files only; a file that is
// there comes with why DOS cannot run it, read from its size and its first
// bytes: an .EXE only with a header that describes a program within it
// (one that is only MZ would spin in DOSBox for ever).
TEST(HostFileProbeTest, MapsBothDrivesAndSaysWhatCannotRun) {
  test::TestPlatform c, tools;
  c.WriteFile("arc/Pkunzip.exe", test::DosExe());
  c.WriteFile("arc/ARJ.EXE", "MZ");
  c.WriteFile("arc/LHA.COM", "MZ" + test::DosExe().substr(2, 20));
  c.WriteFile("tbav/sub/x.exe", test::DosExe());
  c.WriteFile("arc/EMPTY.COM", "");
  c.WriteFile("arc/BIG.COM", std::string(65281, '\x90'));
  c.WriteFile("arc/FULL.COM", std::string(65280, '\x90'));
  c.WriteFile("arc/TEXT.EXE", "text, no program");
  c.WriteFile("arc/M.EXE", "M");
  c.WriteFile("arc/EMPTY.BAT", "");
  tools.WriteFile("MOVE.COM", "\xC3");
  // Names DOS may take for other files: twins that differ in case (a
  // program, a folder on the way, an entry of the tools), another's short
  // name, which DOSBox would run though no file is spelled so.
  c.WriteFile("arc/LHA.EXE", "MZ");
  c.WriteFile("arc/lha.exe", "");
  c.WriteFile("twin/ARJ.EXE", "MZ");
  c.WriteFile("TWIN/other.txt", "");
  c.WriteFile("arc/scanner-2.exe", "");
  tools.WriteFile("FIND.COM", "\xC3");
  tools.WriteFile("find.com", "");
  const DosFileProbe probe =
      HostFileProbe(c.FileSystem().DriveDir(), tools.FileSystem().DriveDir());
  struct Case {
    const char* dos;
    bool exists;
    const char* why;  // part of the reason; "" when it can run
  };
  const Case cases[] = {
      {"C:\\ARC\\PKUNZIP.EXE", true, ""},
      {"c:\\Arc\\pkunzip.EXE", true, ""},
      {"Y:\\move.com", true, ""},
      {"C:\\ARC\\FULL.COM", true, ""},
      {"C:\\ARC\\EMPTY.BAT", true, ""},
      {"C:\\ARC\\EMPTY.COM", true, "must hold 1 to 65,280 bytes"},
      {"C:\\ARC\\BIG.COM", true, "must hold 1 to 65,280 bytes"},
      {"C:\\ARC\\TEXT.EXE", true, "must begin with MZ"},
      {"C:\\ARC\\M.EXE", true, "must begin with MZ"},
      {"C:\\ARC\\LHA.EXE", true, "\"LHA.EXE\" has a twin that differs only in case"},
      {"C:\\TWIN\\ARJ.EXE", true, "\"TWIN\" has a twin that differs only in case"},
      {"Y:\\FIND.COM", true, "\"FIND.COM\" has a twin that differs only in case"},
      {"C:\\ARC\\SCANNE~1.EXE", true, "short name DOSBox gives \"scanner-2.exe\""},
      {"C:\\ARC\\SCANNE~1.COM", false, ""},
      {"C:\\ARC\\ARJ.EXE", true, "begins with MZ as an .EXE does, but its header is cut short"},
      {"C:\\ARC\\LHA.COM", true, "begins with MZ as an .EXE does, but its header is cut short"},
      {"C:\\MOVE.COM", false, ""},
      {"C:\\TBAV\\SUB", false, ""},  // a directory is no program
      {"D:\\ARC\\PKUNZIP.EXE", false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dos);
    const DosFile file = probe(k.dos);
    EXPECT_EQ(file.exists, k.exists);
    if (*k.why) {
      EXPECT_NE(file.unrunnable.find(k.why), std::string::npos) << file.unrunnable;
      EXPECT_EQ(file.unrunnable.find(k.dos), 0U) << file.unrunnable;  // named as asked for
    } else {
      EXPECT_EQ(file.unrunnable, "");
    }
  }
}

// vorlanx-drop and the tests sit in the build directory, next to dos/.
TEST(DosToolsDirTest, FoundNextToTheExecutable) {
  const std::string dir = DosToolsDir();
  ASSERT_NE(dir, "");
  EXPECT_TRUE(fs::equivalent(dir, VORLANX_BUILD_DIR "/dos")) << dir;
}

TEST(DosboxArgumentsTest, CommandsRunTheBatchAndEnd) {
  test::TestPlatform c, tools;
  RunnerSettings s = SettingsFor(c, tools);
  s.program = "dosbox";
  s.dos_path = "C:\\ARC;C:\\100%";
  s.batch_dir = tools.FileSystem().DriveDir();
  std::string error;
  const std::vector<std::string> args = DosboxArguments(s, &error);
  EXPECT_EQ(error, "");
  const std::vector<std::string> expected = {
      "dosbox", "-conf", "/dev/null", "-noautoexec", "-c", "CONFIG -set cpu cycles=max", "-c",
      "MOUNT C \"" + s.drive_dir + "\"", "-c", "MOUNT Y \"" + s.tools_dir + "\"", "-c",
      // The batch that runs: a copy on a drive no DOS program can write.
      "MOUNT X \"" + s.batch_dir + "\" -t cdrom", "-c", "C:", "-c",
      // DOSBox reads its -c texts as batch lines: '%' doubled.
      "PATH Y:\\;C:\\ARC;C:\\100%%", "-c", "CD \\", "-c", "CALL X:\\THEBATCH.BAT", "-c", "EXIT"};
  EXPECT_EQ(args, expected);

  // A directory that cannot be mounted.
  for (const std::string& bad : {s.drive_dir + "/missing", s.drive_dir + "/a\"b", std::string()}) {
    s.tools_dir = bad;
    EXPECT_TRUE(DosboxArguments(s, &error).empty()) << bad;
    EXPECT_NE(error.find("DOS tools"), std::string::npos) << error;
  }
}

// --- DOSBox for real ------------------------------------------------------------

// A .COM program that ends with exit code `code`: mov ax,4C00h+code / int 21h.
std::string ExitProgram(unsigned char code) {
  return std::string{'\xB8', static_cast<char>(code), '\x4C', '\xCD', '\x21'};
}

// A .COM program that waits 27 timer ticks (1.5 s) and ends with 0.
std::string WaitProgram() {
  const unsigned char code[] = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0x8B, 0x1E, 0x6C,
                                0x00, 0x83, 0xC3, 0x1B, 0x26, 0x3B, 0x1E, 0x6C, 0x00,
                                0x75, 0xF9, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  return std::string(reinterpret_cast<const char*>(code), sizeof code);
}

bool LockIsFree(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// One DOSBox run: the lock on the batch file stays held by DOSBox after the
// caller has closed its own descriptor, until DOSBox ends; the batch sees
// the exit codes of DOS programs through IF ERRORLEVEL == n.
TEST(StartDosboxTest, HandsTheLockToDosboxAndRunsTheBatch) {
  if (test::OnPath("dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
  test::TestPlatform c, tools;
  c.WriteFile("ARC/FOUR.COM", ExitProgram(4));
  c.WriteFile("ARC/ONE.COM", ExitProgram(1));
  c.WriteFile("ARC/ZERO.COM", ExitProgram(0));
  c.WriteFile("ARC/WAIT.COM", WaitProgram());
  tools.WriteFile("MOVE.COM", ExitProgram(0));
  c.WriteFile("THEBATCH.BAT", test::DosLines({
                                  "MD \\VORLANX",
                                  "MD \\VORLANX",
                                  "CD \\VORLANX",
                                  "FOUR",
                                  "@IF ERRORLEVEL == 4 ECHO A>>\\OUT.TXT",
                                  "@IF ERRORLEVEL == 5 ECHO B>>\\OUT.TXT",
                                  "ONE",
                                  "@IF ERRORLEVEL == 1 ECHO C>>\\OUT.TXT",
                                  "ZERO",
                                  "@IF ERRORLEVEL == 1 ECHO D>>\\OUT.TXT",
                                  "WAIT",
                                  "ECHO E>>\\OUT.TXT",
                              }));
  const std::string batch = c.Host("THEBATCH.BAT");
  RunnerSettings s = SettingsFor(c, tools);
  s.dos_path = "C:\\ARC";
  s.console_log = c.Host("dosbox.log");

  const int lock = ::open(batch.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const DosboxStart started = StartDosbox(s, lock);
  ::close(lock);
  ASSERT_GT(started.pid, 0) << started.error;
  EXPECT_FALSE(LockIsFree(batch));
  EXPECT_FALSE(BatchEnded(started.pid));
  EXPECT_EQ(WaitBatch(started.pid), 0);
  EXPECT_TRUE(LockIsFree(batch));
  // "MD" of an existing directory went by; the rest ran in order.
  EXPECT_EQ(c.ReadFile("OUT.TXT"), "A\r\nC\r\nE\r\n") << c.ReadFile("dosbox.log");
}

// The names of the programs the preflight refused.
std::vector<std::string> Names(const std::vector<MissingProgram>& missing) {
  std::vector<std::string> names;
  for (const MissingProgram& m : missing) names.push_back(m.name);
  return names;
}

TEST(StartDosboxTest, StartsNothingWhenSomethingIsMissing) {
  test::TestPlatform c, tools;
  c.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  c.WriteFile("THEBATCH.BAT",
              test::DosLines({"MD \\QUIBTMP", "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                              "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                              "ARJ.EXE m C:\\IN\\DEMO *.*"}));
  c.WriteFile("bin/dosbox", "no program");
  c.WriteFile("bin/bad", "no program");
  const std::string not_executable = c.Host("bin/dosbox");
  const std::string bad_format = c.Host("bin/bad");
  ::chmod(bad_format.c_str(), 0755);

  RunnerSettings s = SettingsFor(c, tools);  // the tools' directory holds no MOVE.COM
  s.dos_path = "C:\\ARC";
  s.program = "/bin/true";
  DosboxStart r = StartDosbox(s, -1);
  EXPECT_EQ(r.pid, -1);
  EXPECT_EQ(Names(r.missing), (std::vector<std::string>{"MOVE", "ARJ.EXE"}));
  EXPECT_NE(r.error.find("MOVE, ARJ.EXE"), std::string::npos) << r.error;

  // No DOSBox: say so, and how to get one.
  for (const std::string& program : {std::string("vorlanx-no-such-dosbox"), not_executable}) {
    s.program = program;
    r = StartDosbox(s, -1);
    EXPECT_EQ(r.pid, -1);
    EXPECT_NE(r.error.find("apt-get install dosbox"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("[runner]"), std::string::npos) << r.error;
  }
  // A program the system cannot execute is reported from the child.
  tools.WriteFile("MOVE.COM", ExitProgram(0));
  c.WriteFile("ARC/ARJ.EXE", test::DosExe());
  s.program = bad_format;
  r = StartDosbox(s, -1);
  EXPECT_EQ(r.pid, -1);
  EXPECT_NE(r.error.find("cannot be started"), std::string::npos) << r.error;
}

// A program that is there but cannot run stops the start as a missing one
// does, and the error says why, after the programs that are not found at
// all; DOS would run the broken file and the delete line after it would
// destroy an archive that nothing extracted.
TEST(StartDosboxTest, SaysWhyAProgramCannotRun) {
  test::TestPlatform c, tools;
  c.WriteFile("ARC/PKUNZIP.EXE", "PK\x03\x04 an archive, no program");
  c.WriteFile("ARC/ARJ.EXE", test::DosExe());
  tools.WriteFile("MOVE.COM", "");
  RunnerSettings s = SettingsFor(c, tools);
  s.dos_path = "C:\\ARC";
  s.program = "/bin/true";
  const std::string not_found =
      " DOS cannot find LHA.EXE on its path or where the batch names it (the DOS path is "
      "C:\\ARC; set it in platform.ini, [dos] path =).";
  const std::string no_exe =
      " C:\\ARC\\PKUNZIP.EXE is no program DOS can run (an .EXE file must begin with MZ or ZM).";
  const std::string no_com =
      " Y:\\MOVE.COM is no program DOS can run (a .COM file must hold 1 to 65,280 bytes).";
  struct Case {
    std::vector<std::string> lines;
    std::string error;
  };
  const Case cases[] = {
      {{"CD \\QUIBTMP", "PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ", "ARJ.EXE m C:\\IN\\DEMO *.*"},
       "The batch was not started:" + no_exe},
      {{"CD \\QUIBTMP", "C:\\ARC\\PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
        "@IF ERRORLEVEL == 1 Y:\\MOVE.COM C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR", "LHA.EXE x"},
       "The batch was not started:" + not_found + no_exe + no_com},
  };
  for (const Case& k : cases) {
    c.WriteFile("THEBATCH.BAT", test::DosLines(k.lines));
    const DosboxStart r = StartDosbox(s, -1);
    EXPECT_EQ(r.pid, -1);
    EXPECT_EQ(r.error, k.error);
  }
}

// The batch's read-only copy is made where no DOS program reaches it:
// TMPDIR when that lies outside drive C:'s folder, else /tmp; when /tmp
// lies inside drive C: as well (drive C: is / or /tmp), the batch is not
// started, and the message says what to set. Links are followed.
TEST(BatchCopyBaseTest, NeverInsideDriveC) {
  test::TestPlatform c, outside;
  const std::string drive = c.FileSystem().DriveDir();
  const std::string other = outside.FileSystem().DriveDir();
  fs::create_directories(c.Host("tmp"));
  fs::create_directory_symlink(c.Host("tmp"), outside.Host("into-c"));
  struct Case {
    const char* what;
    std::string drive;
    std::string tmpdir;    // "" for none
    std::string fallback;  // /tmp as the test names it
    std::string base;      // "": refused
  };
  const Case cases[] = {
      {"TMPDIR outside", drive, other, other + "/tmp-fallback", other},
      {"no TMPDIR", drive, "", other, other},
      {"TMPDIR inside drive C:", drive, drive + "/tmp", other, other},
      {"TMPDIR is drive C:", drive, drive + "/", other, other},
      {"TMPDIR a link into drive C:", drive, other + "/into-c", other, other},
      {"a folder that only begins like drive C:", drive + "/tm", drive + "/tmp", other,
       drive + "/tmp"},
      {"the fallback inside drive C:", drive, drive + "/tmp", drive + "/tmp", ""},
      {"drive C: is /", "/", other, "/tmp", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string error;
    EXPECT_EQ(k.base, BatchCopyBase(k.drive, k.tmpdir.empty() ? nullptr : k.tmpdir.c_str(),
                                    k.fallback, &error));
    if (k.base.empty()) {
      EXPECT_NE(error.find("Set TMPDIR to a folder outside drive C:"), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

// Starts the batch of drive C: `c` with a runner that ends at once and
// TMPDIR set to `tmpdir`, and waits for the runner; what the start made.
DosboxStart StartWithTmpdir(const test::TestPlatform& c, const test::TestPlatform& tools,
                            const std::string& tmpdir) {
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  ::setenv("TMPDIR", tmpdir.c_str(), 1);
  RunnerSettings s = SettingsFor(c, tools);
  s.program = "/bin/true";
  const DosboxStart started = StartDosbox(s, -1);
  if (was) {
    ::setenv("TMPDIR", before.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  if (started.pid > 0) WaitBatch(started.pid);
  return started;
}

// TMPDIR inside drive C:: the copy DOSBox runs is made in /tmp, outside it.
TEST(StartDosboxTest, MakesTheBatchsCopyOutsideDriveC) {
  test::TestPlatform c, tools;
  tools.WriteFile("MOVE.COM", ExitProgram(0));
  c.WriteFile("THEBATCH.BAT", test::DosLines({"MD \\QUIBTMP"}));
  fs::create_directories(c.Host("tmp"));
  const DosboxStart started = StartWithTmpdir(c, tools, c.Host("tmp"));
  ASSERT_GT(started.pid, 0) << started.error;
  EXPECT_TRUE(started.batch_dir.starts_with("/tmp/vorlanx-batch-")) << started.batch_dir;
  EXPECT_TRUE(fs::is_empty(c.Host("tmp")));
  RemoveBatchCopy(started.batch_dir);
}

// The folders in `dir`, by name.
std::vector<std::string> FoldersIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of archive `n` as a test batch has them: its marker line, a
// jump to its label and the label.
std::vector<std::string> ArchiveLines(unsigned n) {
  const std::string number = std::to_string(n);
  return {"@REM ARCHIVE " + number + " C:\\IN\\A" + number + ".ZIP",
          "@IF ERRORLEVEL == 1 GOTO V" + number, ":V" + number};
}

// The same lines as a file holds them.
std::string ArchiveText(unsigned first, unsigned last) {
  std::string text;
  for (unsigned n = first; n <= last; ++n) {
    for (const std::string& line : ArchiveLines(n)) (text += line) += "\r\n";
  }
  return text;
}

// The copy that runs: the lines before the first archive and a CALL of
// each block's own file in THEBATCH.BAT, the lines of each block of
// archives (from its first marker line on, each archive's label with its
// jumps) in that file, the files in folders of 100; and the preflight reads
// them all: a program missing from an archive's lines refuses the start.
TEST(StartDosboxTest, CutsTheCopyIntoOneFilePerBlockOfArchives) {
  test::TestPlatform c, tools, tmp;
  tools.WriteFile("MOVE.COM", ExitProgram(0));
  c.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  const unsigned block = kArchivesPerBlock;
  std::vector<std::string> lines = {"MD \\QUIBTMP", "CD \\QUIBTMP"};
  for (unsigned n = 1; n <= 100 * block + 1; ++n) {
    for (std::string& line : ArchiveLines(n)) lines.push_back(std::move(line));
  }
  lines.push_back("RD \\QUIBTMP");
  c.WriteFile("THEBATCH.BAT", test::DosLines(lines));
  const DosboxStart started = StartWithTmpdir(c, tools, tmp.Host(""));
  ASSERT_GT(started.pid, 0) << started.error;
  const auto read = [&](const std::string& relative) {
    std::ifstream in(started.batch_dir + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string top = "MD \\QUIBTMP\r\nCD \\QUIBTMP\r\n";
  for (unsigned k = 1; k <= 101; ++k) {
    ((top += "CALL X:\\") += std::to_string(k / 100) + "\\" + std::to_string(k)) += ".BAT\r\n";
  }
  EXPECT_EQ(read("THEBATCH.BAT"), top);
  EXPECT_EQ(read("0/1.BAT"), ArchiveText(1, block));
  EXPECT_EQ(read("0/2.BAT"), ArchiveText(block + 1, 2 * block));
  EXPECT_EQ(read("0/99.BAT"), ArchiveText(98 * block + 1, 99 * block));
  EXPECT_EQ(read("1/100.BAT"), ArchiveText(99 * block + 1, 100 * block));
  EXPECT_EQ(read("1/101.BAT"), ArchiveText(100 * block + 1, 100 * block + 1) + "RD \\QUIBTMP\r\n");
  EXPECT_EQ(FoldersIn(started.batch_dir), (std::vector<std::string>{"0", "1"}));
  RemoveBatchCopy(started.batch_dir);

  c.WriteFile("THEBATCH.BAT",
              test::DosLines({"CD \\QUIBTMP", "@REM ARCHIVE 1 C:\\IN\\A.ZIP",
                              "C:\\ARC\\PKUNZIP.EXE C:\\IN\\A.ZIP", "@REM ARCHIVE 2 C:\\IN\\B.ZIP",
                              "C:\\ARC\\ARJ.EXE m C:\\IN\\B"}));
  const DosboxStart refused = StartWithTmpdir(c, tools, tmp.Host(""));
  EXPECT_LT(refused.pid, 0);
  ASSERT_EQ(refused.missing.size(), 1u) << refused.error;
  EXPECT_EQ(refused.missing[0].name, "C:\\ARC\\ARJ.EXE");
  EXPECT_TRUE(FoldersIn(tmp.Host("")).empty());
}

// A batch started without waiting for it leaves its copy behind: the next
// start for the same drive removes it, and leaves the copies of another
// drive and every other folder alone.
TEST(StartDosboxTest, NextStartRemovesTheDrivesEarlierCopies) {
  test::TestPlatform c, other, tools, tmp;
  tools.WriteFile("MOVE.COM", ExitProgram(0));
  for (const test::TestPlatform* drive : {&c, &other}) {
    drive->WriteFile("THEBATCH.BAT", test::DosLines({"MD \\QUIBTMP"}));
  }
  fs::create_directories(tmp.Host("vorlanx-batch-cost-Ab12Cd"));
  fs::create_directories(tmp.Host("vorlanx-batch-Ab12Cd"));
  const DosboxStart first = StartWithTmpdir(c, tools, tmp.Host(""));
  const DosboxStart others = StartWithTmpdir(other, tools, tmp.Host(""));
  ASSERT_GT(first.pid, 0) << first.error;
  ASSERT_GT(others.pid, 0) << others.error;
  ASSERT_TRUE(fs::exists(first.batch_dir));

  const DosboxStart second = StartWithTmpdir(c, tools, tmp.Host(""));
  ASSERT_GT(second.pid, 0) << second.error;
  EXPECT_FALSE(fs::exists(first.batch_dir));
  std::vector<std::string> left = {fs::path(second.batch_dir).filename().string(),
                                   fs::path(others.batch_dir).filename().string(),
                                   "vorlanx-batch-Ab12Cd", "vorlanx-batch-cost-Ab12Cd"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(FoldersIn(tmp.Host("")), left);
}

}  // namespace
}  // namespace vorlanx
