// vorlanx-drop.exe run as a Windows user runs it, under Wine, with a
// stand-in for DOSBox (tests/windows/dosbox_standin.cpp): drive C: named in
// %APPDATA%\vorlanx\platform.ini, the batch it writes, the arguments DOSBox
// gets, the lock while the batch runs, and --wait's end report.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/os.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(os::PathOf(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  fs::create_directories(os::PathOf(path).parent_path());
  std::ofstream(os::PathOf(path), std::ios::binary) << text;
}

// The folder of this test program, where the build put vorlanx-drop.exe
// and the stand-in beside it.
std::string BuildFolder() {
  const std::string self = os::ProgramPath();
  return self.substr(0, self.rfind('/'));
}

// A user's machine: drive C: on a folder with a name in two scripts, the
// archivers the batch needs, one ZIP archive to convert to ARJ, and the
// user's settings in an APPDATA of the test's own.
class WindowsDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = os::MakeUniqueFolder(os::TempFolder() + "/vorlanx-drop-");
    ASSERT_FALSE(root_.empty());
    drive_ = root_ + "/Laufwerk \xC3\x84";  // "Laufwerk Ä"
    records_ = root_ + "/records";
    fs::create_directories(os::PathOf(drive_));
    fs::create_directories(os::PathOf(records_));
    WriteAll(drive_ + "/ARC/PKUNZIP.EXE", test::DosExe());
    WriteAll(drive_ + "/ARC/ARJ.EXE", test::DosExe());
    WriteAll(drive_ + "/VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\n");
    WriteAll(drive_ + "/IN/DEMO.ZIP", test::Zip2());
    WriteAll(root_ + "/AppData/vorlanx/platform.ini",
             "[drives]\nC = " + os::NativePath(drive_) + "\n[dos]\npath = C:\\ARC\n[runner]\n" +
                 "program = " + os::NativePath(BuildFolder() + "/vorlanx_dosbox_standin.exe") +
                 "\n");
    Set("APPDATA", os::NativePath(root_ + "/AppData"));
    Set("VORLANX_STANDIN_DIR", records_);
    Set("VORLANX_STANDIN_MAKE", "IN/DEMO.ARJ");
    Set("VORLANX_STANDIN_REMOVE", "IN/DEMO.ZIP");
    Set("VORLANX_STANDIN_HOLD", "0");
    Set("VORLANX_STANDIN_EXIT", "0");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(os::PathOf(root_), ec);
  }
  static void Set(const char* name, const std::string& value) {
    const std::wstring n = os::PathOf(name).wstring();
    const std::wstring v = os::PathOf(value).wstring();
    ::_wputenv_s(n.c_str(), v.c_str());
  }
  // Starts vorlanx-drop.exe with `args`, its output into `out`.
  long Start(const std::vector<std::string>& args, const std::string& out) {
    const std::string program = BuildFolder() + "/vorlanx-drop.exe";
    os::ProcessStart start{.program = program,
                           .args = {program},
                           .folder = drive_,
                           .output = out,
                           .inherit = -1,
                           .extra = {}};
    start.args.insert(start.args.end(), args.begin(), args.end());
    std::string error;
    const long pid = os::StartProcess(start, error);
    EXPECT_GE(pid, 0) << error;
    return pid;
  }
  std::string root_, drive_, records_;
};

TEST_F(WindowsDropTest, TheBatchRunsInDosboxWithTheDriveAndToolsMountedAndWaitReportsItsEnd) {
  const std::string out = root_ + "/out.txt";
  const long pid = Start({"--wait", os::NativePath(drive_ + "/IN/DEMO.ZIP")}, out);
  const int status = os::WaitProcess(pid);
  const std::string said = ReadAll(out);
  EXPECT_EQ(0, status) << said;

  // DOSBox's arguments: no configuration of its own, drive C: the user's
  // folder as Windows writes it, the DOS tools and the batch's copy
  // read-only, the batch called, DOSBox ended after it.
  std::vector<std::string> args;
  std::stringstream lines(ReadAll(records_ + "/args.txt"));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  ASSERT_EQ(22u, args.size()) << ReadAll(records_ + "/args.txt");
  EXPECT_EQ(os::NativePath(BuildFolder() + "/vorlanx_dosbox_standin.exe"), args[0]);
  const std::vector<std::string> head = {
      "-conf", "NUL", "-noautoexec", "-c", "CONFIG -set cpu cycles=max", "-c"};
  EXPECT_EQ(head, std::vector<std::string>(args.begin() + 1, args.begin() + 7));
  EXPECT_EQ("MOUNT C \"" + os::NativePath(drive_) + "\"", args[7]);
  EXPECT_EQ("MOUNT Y \"" + os::NativePath(BuildFolder() + "/dos") + "\" -t cdrom", args[9]);
  EXPECT_TRUE(args[11].starts_with("MOUNT X \"") && args[11].ends_with("\" -t cdrom")) << args[11];
  const std::vector<std::string> tail = {"-c", "C:",    "-c", "PATH Y:\\;C:\\ARC",
                                         "-c", "CD \\", "-c", "CALL X:\\THEBATCH.BAT",
                                         "-c", "EXIT"};
  EXPECT_EQ(tail, std::vector<std::string>(args.begin() + 12, args.end()));

  // The batch it ran converts the dropped archive, and its copy is gone.
  const std::string batch = ReadAll(records_ + "/batch.txt");
  EXPECT_NE(batch.find("C:\\IN\\DEMO.ZIP"), std::string::npos) << batch;
  EXPECT_NE(batch.find("C:\\IN\\DEMO.ARJ"), std::string::npos) << batch;
  const std::string copy = args[11].substr(9, args[11].find('"', 9) - 9);
  os::FileInfo info;
  EXPECT_FALSE(os::Info(copy, info)) << copy;

  // The end report, from the drive as the stand-in left it.
  EXPECT_NE(said.find("converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ"), std::string::npos) << said;
  EXPECT_NE(said.find("1 converted, 0 moved to ERROR"), std::string::npos) << said;
}

// Without a VORLANX.CFG anywhere the built-in settings are used, said
// once; no "Configuration:" line names their DOS name C:\VORLANX.CFG as
// if it were a file of the host's. --no-run's look at the batch reads it
// on a drive folder whose name is not ASCII.
TEST_F(WindowsDropTest, TheBuiltInSettingsNameNoConfigurationFile) {
  fs::remove(os::PathOf(drive_ + "/VORLANX.CFG"));
  WriteAll(drive_ + "/ARC/PKZIP.EXE", test::DosExe());  // the built-in target's packer
  const std::string out = root_ + "/out.txt";
  const long pid = Start({"--no-run", os::NativePath(drive_ + "/IN/DEMO.ZIP")}, out);
  const int status = os::WaitProcess(pid);
  const std::string said = ReadAll(out);
  EXPECT_EQ(0, status) << said;
  EXPECT_NE(said.find("Could not find VORLANX.CFG"), std::string::npos) << said;
  EXPECT_EQ(said.find("Configuration:"), std::string::npos) << said;
}

TEST_F(WindowsDropTest, ASecondDropIsRefusedWhileTheBatchRunsAndAFailedRunIsReported) {
  Set("VORLANX_STANDIN_HOLD", "1");
  Set("VORLANX_STANDIN_MAKE", "");
  Set("VORLANX_STANDIN_REMOVE", "");
  Set("VORLANX_STANDIN_EXIT", "7");
  const std::string first_out = root_ + "/first.txt";
  const long first = Start({"--wait", os::NativePath(drive_ + "/IN/DEMO.ZIP")}, first_out);
  // DOSBox runs once it has written its arguments.
  os::FileInfo info;
  for (int i = 0; i < 300 && !os::Info(records_ + "/args.txt", info); ++i) ::Sleep(100);
  ASSERT_TRUE(os::Info(records_ + "/args.txt", info)) << ReadAll(first_out);

  const std::string second_out = root_ + "/second.txt";
  const int second = os::WaitProcess(Start({os::NativePath(drive_ + "/IN/DEMO.ZIP")}, second_out));
  const std::string refused = ReadAll(second_out);
  EXPECT_NE(0, second) << refused;
  EXPECT_NE(refused.find("A conversion batch is still running"), std::string::npos) << refused;

  WriteAll(records_ + "/release", "");
  const int status = os::WaitProcess(first);
  const std::string said = ReadAll(first_out);
  EXPECT_EQ(4, status) << said;  // the batch did not run to its end
  EXPECT_NE(said.find("untouched C:\\IN\\DEMO.ZIP"), std::string::npos) << said;
  EXPECT_NE(said.find("DOSBox ended with exit status 7"), std::string::npos) << said;
}

// Without --wait vorlanx-drop ends once DOSBox runs; DOSBox holds the batch
// from then on, through the handle it was handed (a Windows lock itself
// ends with the process that took it).
TEST_F(WindowsDropTest, ABatchStartedWithoutWaitingStillKeepsASecondDropOut) {
  Set("VORLANX_STANDIN_HOLD", "1");
  const std::string first_out = root_ + "/first.txt";
  const int first = os::WaitProcess(Start({os::NativePath(drive_ + "/IN/DEMO.ZIP")}, first_out));
  EXPECT_EQ(0, first) << ReadAll(first_out);
  const std::string second_out = root_ + "/second.txt";
  const int second = os::WaitProcess(Start({os::NativePath(drive_ + "/IN/DEMO.ZIP")}, second_out));
  WriteAll(records_ + "/release", "");
  EXPECT_NE(0, second);
  EXPECT_NE(ReadAll(second_out).find("A conversion batch is still running"), std::string::npos)
      << ReadAll(second_out);
}

}  // namespace
}  // namespace vorlanx
