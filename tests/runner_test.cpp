// The runner: the preflight's reading of batch lines and its DOS-fashion
// program lookup, the DOSBox arguments, and starting DOSBox for real (the
// lock handed on, exit codes seen by the batch, failed starts reported).
#include "shell/host/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/run_program.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// `exists` over a fixed set of DOS paths, matched ignoring case as DOS does.
DosFileExists FilesAt(std::set<std::string> files) {
  std::set<std::string> upper;
  for (const std::string& f : files) upper.insert(Upper(f));
  return [upper](const std::string& dos) { return upper.count(Upper(dos)) > 0; };
}

// Lines as the batch writer stores them: CR LF between them, none at the end.
std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

TEST(NamedProgramTest, FirstWordOfEveryKindOfLine) {
  struct Case {
    const char* line;
    const char* program;
  };
  const Case cases[] = {
      // The batch writer's own lines.
      {"MD \\VORLANX", ""},
      {"CD \\QUIBTMP", ""},
      {"PKUNZIP.EXE -d -o C:\\IN\\DEMO  ", "PKUNZIP.EXE"},
      {"@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR", "MOVE"},
      {"@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS\r", "MOVE"},
      {"@DEL C:\\IN\\DEMO.ZIP  ", ""},
      {"DEL C:\\IN\\DEMO.LZH  ", ""},
      {"C:\\TBAV\\TBSCAN.EXE  ad \r", "C:\\TBAV\\TBSCAN.EXE"},
      {"ZOO.EXE x.// C:\\IN\\DEMO *", "ZOO.EXE"},
      {"@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  ", "PKZIP"},
      {"@ARJ.EXE c C:\\IN\\DEMO -zNUL", "ARJ.EXE"},
      // Blanks, tabs and "@" in front; a switch or '=' right after the name.
      {" \t@ \tLHA.EXE x", "LHA.EXE"},
      {"SCAN/NOMEM", "SCAN"},
      {"UC=x", "UC"},
      // Redirections anywhere, a pipe ending the command.
      {"> NUL HAP.EXE e", "HAP.EXE"},
      {"<C:\\IN.TXT ICE e", "ICE"},
      {"LARC e | MORE", "LARC"},
      // The other forms of IF carry a command too.
      {"IF ERRORLEVEL==1 ARC.EXE xo", "ARC.EXE"},
      {"IF NOT ERRORLEVEL 1 DWC", "DWC"},
      {"IF EXIST C:\\X.ZIP PAK.EXE E", "PAK.EXE"},
      {"IF %1==A HYPER.EXE", "HYPER.EXE"},
      {"IF ERRORLEVEL 1", ""},
      {"CALL C:\\BIN\\SETUP.BAT x", "C:\\BIN\\SETUP.BAT"},
      {"LH SQZ.EXE", "SQZ.EXE"},
      // No program: empty, label, drive change, the interpreter's own
      // commands, also run together with their argument.
      {"", ""},
      {"   \r", ""},
      {"@", ""},
      {":AGAIN", ""},
      {"C:", ""},
      {"CD\\QUIBTMP", ""},
      {"ECHO.", ""},
      {"echo Moving", ""},
      {"rem LHA.EXE", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamedProgram(c.line), c.program) << '"' << c.line << '"';
  }
}

TEST(FindProgramTest, LooksUpLikeDos) {
  const DosFileExists exists = FilesAt({
      "Y:\\MOVE.COM",
      "C:\\ARC\\PKUNZIP.EXE",
      "C:\\ARC2\\PKUNZIP.EXE",
      "C:\\ARC\\UC.EXE",
      "C:\\ARC\\UC.BAT",
      "C:\\ARC2\\UC.COM",
      "C:\\ARC\\LIMIT",
      "C:\\ARC\\README.TXT",
      "C:\\TBAV\\TBSCAN.EXE",
      "C:\\QUIBTMP\\HAP.EXE",
  });
  const std::string path = RunPath("C:\\ARC; C:\\ARC2\\ ;;");
  struct Case {
    const char* program;
    const char* found;
  };
  const Case cases[] = {
      {"MOVE", "Y:\\MOVE.COM"},
      {"pkunzip.exe", "C:\\ARC\\pkunzip.exe"},  // first directory of the path wins
      {"UC", "C:\\ARC\\UC.EXE"},                // .COM, .EXE, .BAT in each directory
      {"LIMIT", ""},                            // DOS runs no file without extension
      {"README.TXT", ""},                       // nor one with another extension
      {"HAP.EXE", ""},                          // the current directory is not searched
      {"C:\\TBAV\\TBSCAN.EXE", "C:\\TBAV\\TBSCAN.EXE"},
      {"\\TBAV\\TBSCAN", "C:\\TBAV\\TBSCAN.EXE"},
      {"C:\\TBAV\\PKUNZIP.EXE", ""},  // a path is not looked for on the path
      {"..\\ARC\\.\\UC.BAT", "C:\\ARC\\UC.BAT"},
      {"D:\\ARC\\UC.EXE", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindProgram(c.program, path, "C:\\QUIBTMP", exists), c.found) << c.program;
  }
}

TEST(MissingProgramsTest, NamesEachMissingProgramOnceInOrder) {
  const std::string batch = DosText({
      "MD \\VORLANX",
      "MD \\VORLANX\\ERROR",
      "MD \\VORLANX\\VIRUS",
      "MD \\QUIBTMP",
      "CD \\QUIBTMP",
      "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "C:\\TBAV\\TBSCAN.EXE  ad ",
      "@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
      "@DEL C:\\IN\\DEMO.ZIP  ",
      "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "@arj.exe c C:\\IN\\DEMO -zNUL",
      "..\\ARC\\LHA.EXE x",  // relative to \QUIBTMP, where the CD line went
      "PKUNZIP.EXE -d -o C:\\IN\\OTHER  ",
  });
  const std::string path = RunPath("C:\\ARC");
  EXPECT_EQ(MissingPrograms(batch, path,
                            FilesAt({"Y:\\MOVE.COM", "C:\\ARC\\PKUNZIP.EXE", "C:\\ARC\\ARJ.EXE",
                                     "C:\\TBAV\\TBSCAN.EXE", "C:\\ARC\\LHA.EXE"})),
            std::vector<std::string>{});
  EXPECT_EQ(
      MissingPrograms(batch, path, FilesAt({"C:\\ARC\\PKUNZIP.EXE"})),
      (std::vector<std::string>{"MOVE", "C:\\TBAV\\TBSCAN.EXE", "ARJ.EXE", "..\\ARC\\LHA.EXE"}));
  // The header alone names nothing.
  EXPECT_EQ(MissingPrograms(DosText({"MD \\VORLANX", "CD \\QUIBTMP"}), path, FilesAt({})),
            std::vector<std::string>{});
}

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vorlanx-runner-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

TEST(HostFileExistsTest, MapsBothDrivesIgnoringCase) {
  TempDir c, tools;
  c.Write("arc/Pkunzip.exe", "");
  c.Write("tbav/sub/x.exe", "");
  tools.Write("MOVE.COM", "");
  RunnerSettings s;
  s.drive_dir = c.path();
  s.tools_dir = tools.path();
  const DosFileExists exists = HostFileExists(s);
  EXPECT_TRUE(exists("C:\\ARC\\PKUNZIP.EXE"));
  EXPECT_TRUE(exists("c:\\Arc\\pkunzip.EXE"));
  EXPECT_TRUE(exists("Y:\\move.com"));
  EXPECT_FALSE(exists("C:\\MOVE.COM"));
  EXPECT_FALSE(exists("C:\\TBAV\\SUB"));  // a directory is no program
  EXPECT_FALSE(exists("D:\\ARC\\PKUNZIP.EXE"));
}

// vorlanx-drop and the tests sit in the build directory, next to dos/.
TEST(DosToolsDirTest, FoundNextToTheExecutable) {
  const std::string dir = DosToolsDir();
  ASSERT_NE(dir, "");
  EXPECT_TRUE(fs::equivalent(dir, VORLANX_BUILD_DIR "/dos")) << dir;
}

TEST(DosboxArgumentsTest, CommandsRunTheBatchAndEnd) {
  TempDir c, tools;
  RunnerSettings s;
  s.program = "dosbox";
  s.drive_dir = c.path();
  s.tools_dir = tools.path();
  s.dos_path = "C:\\ARC;C:\\100%";
  std::string error;
  const std::vector<std::string> args = DosboxArguments(s, &error);
  EXPECT_EQ(error, "");
  const std::vector<std::string> expected = {
      "dosbox", "-conf", "/dev/null", "-noautoexec", "-c", "CONFIG -set cpu cycles=max", "-c",
      "MOUNT C \"" + c.path() + "\"", "-c", "MOUNT Y \"" + tools.path() + "\"", "-c", "C:", "-c",
      // DOSBox reads its -c texts as batch lines: '%' doubled.
      "PATH Y:\\;C:\\ARC;C:\\100%%", "-c", "CD \\", "-c", "CALL \\THEBATCH.BAT", "-c", "EXIT"};
  EXPECT_EQ(args, expected);

  // A directory that cannot be mounted.
  for (const std::string& bad : {c.path() + "/missing", c.path() + "/a\"b", std::string()}) {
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
TEST(StartBatchTest, HandsTheLockToDosboxAndRunsTheBatch) {
  if (test::OnPath("dosbox").empty()) GTEST_SKIP() << "dosbox is not installed";
  TempDir c, tools;
  c.Write("ARC/FOUR.COM", ExitProgram(4));
  c.Write("ARC/ONE.COM", ExitProgram(1));
  c.Write("ARC/ZERO.COM", ExitProgram(0));
  c.Write("ARC/WAIT.COM", WaitProgram());
  tools.Write("MOVE.COM", ExitProgram(0));
  const std::string batch = c.Write("THEBATCH.BAT", DosText({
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
  RunnerSettings s;
  s.drive_dir = c.path();
  s.tools_dir = tools.path();
  s.dos_path = "C:\\ARC";
  s.console_log = c.path() + "/dosbox.log";

  const int lock = ::open(batch.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const StartResult started = StartBatch(s, lock);
  ::close(lock);
  ASSERT_GT(started.pid, 0) << started.error;
  EXPECT_FALSE(LockIsFree(batch));
  EXPECT_FALSE(BatchEnded(started.pid));
  EXPECT_EQ(WaitBatch(started.pid), 0);
  EXPECT_TRUE(LockIsFree(batch));
  // "MD" of an existing directory went by; the rest ran in order.
  EXPECT_EQ(c.Read("OUT.TXT"), "A\r\nC\r\nE\r\n") << c.Read("dosbox.log");
}

TEST(StartBatchTest, StartsNothingWhenSomethingIsMissing) {
  TempDir c, tools;
  c.Write("ARC/PKUNZIP.EXE", ExitProgram(0));
  c.Write("THEBATCH.BAT", DosText({"MD \\QUIBTMP", "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
                                   "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
                                   "ARJ.EXE m C:\\IN\\DEMO *.*"}));
  const std::string not_executable = c.Write("bin/dosbox", "no program");
  const std::string bad_format = c.Write("bin/bad", "no program");
  ::chmod(bad_format.c_str(), 0755);

  RunnerSettings s;
  s.drive_dir = c.path();
  s.tools_dir = tools.path();  // holds no MOVE.COM
  s.dos_path = "C:\\ARC";
  s.program = "/bin/true";
  StartResult r = StartBatch(s, -1);
  EXPECT_EQ(r.pid, -1);
  EXPECT_EQ(r.missing, (std::vector<std::string>{"MOVE", "ARJ.EXE"}));
  EXPECT_NE(r.error.find("MOVE, ARJ.EXE"), std::string::npos) << r.error;

  // No DOSBox: say so, and how to get one.
  for (const std::string& program : {std::string("vorlanx-no-such-dosbox"), not_executable}) {
    s.program = program;
    r = StartBatch(s, -1);
    EXPECT_EQ(r.pid, -1);
    EXPECT_NE(r.error.find("apt-get install dosbox"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("[runner]"), std::string::npos) << r.error;
  }
  // A program the system cannot execute is reported from the child.
  tools.Write("MOVE.COM", ExitProgram(0));
  c.Write("ARC/ARJ.EXE", ExitProgram(0));
  s.program = bad_format;
  r = StartBatch(s, -1);
  EXPECT_EQ(r.pid, -1);
  EXPECT_NE(r.error.find("cannot be started"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace vorlanx
