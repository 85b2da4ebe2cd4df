// The Windows host's calls (host/os_windows.cpp), run under Wine by the
// cross build: names in any script, the batch lock, links, devices, and
// programs started with their arguments.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h's name for the shell's FindExecutableA/W, not the host's.
#undef FindExecutable

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dosbox.h"
#include "host/drive.h"
#include "host/os.h"
#include "host/platform_settings.h"
#include "host/search_path.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed after it.
class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = os::MakeUniqueFolder(os::TempFolder() + "/vorlanx-test-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(os::PathOf(dir_), ec);
  }
  // Makes the file `name` of the folder holding `text`; its path.
  std::string Make(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    const int fd = os::Open(path, os::kWrite | os::kCreate | os::kExclusive);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
      EXPECT_EQ(static_cast<long>(text.size()), os::Write(fd, text.data(), text.size()));
      os::Close(fd);
    }
    return path;
  }
  std::string dir_;
};

TEST_F(WindowsHostTest, NamesInAnyScriptPassThroughTheWideCalls) {
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e \xE6\x97\xA5\xE6\x9C\xAC.txt";  // Größe 日本
  const std::string path = Make(name, "hello");
  std::vector<os::Entry> entries;
  ASSERT_TRUE(os::ListFolder(dir_, entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(name, entries[0].name);
  EXPECT_EQ(os::Kind::kRegular, entries[0].kind);
  os::FileInfo info;
  ASSERT_TRUE(os::LinkInfo(path, info));
  EXPECT_EQ(os::Kind::kRegular, info.kind);
  EXPECT_EQ(5u, info.size);
  EXPECT_EQ(name, os::TextOf(os::PathOf(path).filename()));
  // Renamed and removed by the same name.
  ASSERT_TRUE(os::Rename(path, dir_ + "/B.TXT"));
  EXPECT_TRUE(os::RemoveFile(dir_ + "/B.TXT"));
  EXPECT_FALSE(os::LinkInfo(path, info));
  EXPECT_EQ(ENOENT, errno);
}

TEST_F(WindowsHostTest, TheBatchLockKeepsOutASecondHolderButNotTheBatchsWrites) {
  const std::string batch = Make("THEBATCH.BAT", "@ECHO OFF\r\n");
  const int first = os::Open(batch, os::kReadWrite);
  const int second = os::Open(batch, os::kReadWrite);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_TRUE(os::TryLock(first));
  EXPECT_FALSE(os::TryLock(second));
  // The batch is written anew while the lock is held.
  const int writer = os::Open(batch, os::kWrite | os::kTruncate);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(3, os::Write(writer, "REM", 3));
  os::Close(writer);
  // The holder's handle, as a started program keeps it, keeps out a taker
  // after the lock itself has ended.
  EXPECT_LT(os::Open(batch, os::kReadWrite | os::kNoOtherReader), 0);
  EXPECT_EQ(EBUSY, errno);
  os::Close(first);
  os::Close(second);
  const int third = os::Open(batch, os::kReadWrite | os::kNoOtherReader);
  ASSERT_GE(third, 0);
  EXPECT_TRUE(os::TryLock(third));
  os::Close(third);
}

TEST_F(WindowsHostTest, LinksAreSeenAsLinksAndNotOpenedThrough) {
  const std::string target = Make("TARGET.TXT", "x");
  const std::string link = dir_ + "/LINK.TXT";
  const std::wstring wide_link = os::PathOf(link).wstring();
  const std::wstring wide_target = os::PathOf(target).wstring();
  if (!::CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "symbolic links cannot be made here (Windows error " << ::GetLastError() << ")";
  }
  os::FileInfo info;
  if (!os::LinkInfo(link, info)) {
    // Wine makes such a link as a POSIX one, which it then cannot open as
    // a reparse point.
    GTEST_SKIP() << "the link made cannot be looked at (errno " << errno << ")";
  }
  EXPECT_EQ(os::Kind::kLink, info.kind);
  EXPECT_LT(os::Open(link, os::kWrite | os::kNoFollow), 0);
  HostFileSystem drive(dir_);
  EXPECT_TRUE(drive.IsSymbolicLink("C:\\LINK.TXT"));
  EXPECT_EQ(nullptr, drive.Open("C:\\LINK.TXT", "wb"));
}

TEST_F(WindowsHostTest, DevicesAreNoRegularFiles) {
  os::FileInfo info;
  ASSERT_TRUE(os::Info(dir_ + "/NUL", info));
  EXPECT_EQ(os::Kind::kOther, info.kind);
  HostFileSystem drive(dir_);
  const DroppedPath dropped = drive.DosPathOf(dir_ + "/CON");
  EXPECT_FALSE(dropped.ok);
}

TEST_F(WindowsHostTest, DriveCOnAFolderNamedWithBackslashes) {
  std::string native = os::NativePath(dir_);
  HostFileSystem drive(native);
  ASSERT_EQ("", drive.MakeWorkFolder("C:\\IN"));
  std::unique_ptr<File> f = drive.Open("C:\\in\\DEMO.ARJ", "wb");
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(f->Write("ARJ", 3));
  f.reset();
  EXPECT_TRUE(drive.Exists("C:\\IN\\demo.arj"));
  const DroppedPath dropped = drive.DosPathOf(native + "\\IN\\DEMO.ARJ");
  EXPECT_TRUE(dropped.ok) << dropped.why;
  EXPECT_EQ("C:\\IN\\DEMO.ARJ", dropped.dos);
}

// DOSBox reads its command line in the ANSI code page: a folder whose path
// it cannot write there is refused, not mounted as a look-alike name that
// may be another folder.
TEST_F(WindowsHostTest, AFolderDosboxCannotBeGivenIsNotMounted) {
  const UINT code_page = ::GetACP();
  struct Case {
    const char* name;
    bool refused;     // when the code page is not UTF-8, which writes all
    bool needs_1252;  // holds only in Windows-1252, Wine's usual one
  };
  const Case cases[] = {
      // Universal names, written as UTF-8 bytes as every path here is.
      {"PLAIN", false, false},
      {"Gr\u00F6\u00DFe", false, true},     // Größe
      {"\u0141\u00F3d\u017A", true, true},  // Łódź: Ł would be L
      {"\u65E5\u672C\u05D0", true, false},  // 日本א: in no one code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_1252 && code_page != 1252) continue;
    const std::string folder = dir_ + "/" + c.name;
    ASSERT_TRUE(os::MakeFolder(folder));
    // Made as named, so the refusal is DOSBox's, not the file system's.
    os::FileInfo info;
    ASSERT_TRUE(os::Info(folder, info));
    const std::string problem = MountProblem("Drive C:'s directory", folder);
    if (c.refused && code_page != CP_UTF8) {
      EXPECT_NE(std::string::npos, problem.find("\"" + folder + "\" cannot be mounted")) << problem;
      EXPECT_NE(std::string::npos, problem.find("Choose a folder whose path the system's code "
                                                "page can write"))
          << problem;
    } else {
      EXPECT_EQ("", problem);
    }
  }
}

// Windows names one folder in many ways: drive C:'s folder is found in each
// of them, both as the drive and in a dropped file's path, and a temporary
// folder inside it, so named, is never taken for the batch's copy. A folder
// whose name only begins with the drive folder's lies outside.
TEST_F(WindowsHostTest, DriveCsFolderIsKnownByEveryNameOfItAndNotBySiblings) {
  const std::string drive_dir = dir_ + "/Dos Drive";  // a long name: it has a short one
  const std::string outside = dir_ + "/Outside";
  for (const char* folder : {"/Dos Drive", "/Dos Drive/IN", "/Dos Drive2", "/Outside"}) {
    ASSERT_TRUE(os::MakeFolder(dir_ + folder)) << folder;
  }
  Make("Dos Drive/IN/DEMO.ZIP", "PK");
  Make("Dos Drive2/DEMO.ZIP", "PK");
  ASSERT_EQ(':', drive_dir[1]) << drive_dir;

  std::string lower_letter = drive_dir, upper = drive_dir;
  lower_letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(drive_dir[0])));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  wchar_t buf[MAX_PATH + 1];
  const DWORD n =
      ::GetShortPathNameW(os::PathOf(os::NativePath(drive_dir)).c_str(), buf, MAX_PATH + 1);
  const std::string short_name = n > 0 && n <= MAX_PATH ? os::TextOf(fs::path(buf)) : "";
  struct Case {
    const char* what;
    std::string dir;  // another name of drive_dir, "" to skip the row
  };
  const Case cases[] = {
      {"lower-case drive letter", lower_letter},
      {"every name in upper case", upper},
      {"8.3 short names", short_name != drive_dir ? short_name : ""},
      {"backslashes", os::NativePath(drive_dir)},
  };
  for (const Case& k : cases) {
    if (k.dir.empty()) continue;
    SCOPED_TRACE(std::string(k.what) + ": " + k.dir);
    {
      HostFileSystem drive(drive_dir);
      const DroppedPath dropped = drive.DosPathOf(k.dir + "/IN/DEMO.ZIP");
      EXPECT_TRUE(dropped.ok) << dropped.why;
      EXPECT_EQ("C:\\IN\\DEMO.ZIP", dropped.dos);
    }
    {
      HostFileSystem drive(k.dir);
      const DroppedPath dropped = drive.DosPathOf(drive_dir + "/IN/DEMO.ZIP");
      EXPECT_TRUE(dropped.ok) << dropped.why;
      EXPECT_EQ("C:\\IN\\DEMO.ZIP", dropped.dos);
    }
    std::string error;
    EXPECT_EQ(outside, BatchCopyBase(drive_dir, (k.dir + "/IN").c_str(), outside, &error));
    EXPECT_EQ(outside, BatchCopyBase(drive_dir, k.dir.c_str(), outside, &error));
  }

  HostFileSystem drive(drive_dir);
  const DroppedPath sibling = drive.DosPathOf(drive_dir + "2/DEMO.ZIP");
  EXPECT_FALSE(sibling.ok);
  EXPECT_NE(std::string::npos, sibling.why.find("not on drive C:")) << sibling.why;
  std::string error;
  EXPECT_EQ(drive_dir + "2", BatchCopyBase(drive_dir, (drive_dir + "2").c_str(), outside, &error));
}

// A drive's root keeps its separator ("E:" alone is the current folder of
// drive E:) and holds every path of that drive.
TEST(WindowsPaths, ADriveRootIsARoot) {
  struct Trim {
    const char* path;
    const char* trimmed;
  };
  const Trim trims[] = {
      {"E:/", "E:/"}, {"e://", "e:/"}, {"E:/dos/", "E:/dos"}, {"E:/dos", "E:/dos"},
      {"/", "/"},     {"E:", "E:"},    {"//", "/"},
  };
  for (const Trim& k : trims) {
    EXPECT_EQ(k.trimmed, os::WithoutTrailingSeparators(k.path)) << k.path;
  }
  struct Inside {
    const char* path;
    const char* folder;
    bool inside;
  };
  const Inside insides[] = {
      {"E:/", "E:/", true},
      {"E:/dos/IN", "E:/", true},
      {"F:/dos", "E:/", false},
      {"C:/dos", "C:/dos", true},
      {"C:/dos/IN", "C:/dos", true},
      {"C:/dos2", "C:/dos", false},
      {"C:/dos2/IN", "C:/dos", false},
      {"C:/", "C:/dos", false},
  };
  for (const Inside& k : insides) {
    EXPECT_EQ(k.inside, os::InsideFolder(k.path, k.folder)) << k.path << " in " << k.folder;
  }
}

// Drive C: on a whole drive (a drive letter for the test's folder, as
// `subst` makes one): its files are on drive C:, and open.
TEST_F(WindowsHostTest, DriveCOnADrivesRoot) {
  std::wstring letter;
  for (wchar_t d = L'M'; d <= L'Y' && letter.empty(); ++d) {
    const std::wstring root = std::wstring(1, d) + L":\\";
    if (::GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) letter = std::wstring(1, d) + L":";
  }
  if (letter.empty() ||
      !::DefineDosDeviceW(0, letter.c_str(), os::PathOf(os::NativePath(dir_)).c_str())) {
    GTEST_SKIP() << "no drive letter can be given to a folder here";
  }
  struct Undefine {
    std::wstring letter;
    ~Undefine() { ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, letter.c_str(), nullptr); }
  } undefine{letter};
  ASSERT_TRUE(os::MakeFolder(dir_ + "/IN"));
  Make("IN/DEMO.ZIP", "PK");
  const std::string root = os::TextOf(fs::path(letter));
  for (const std::string& drive_dir : {root + "/", root + "\\"}) {
    SCOPED_TRACE(drive_dir);
    HostFileSystem drive(drive_dir);
    const DroppedPath dropped = drive.DosPathOf(root + "\\IN\\DEMO.ZIP");
    EXPECT_TRUE(dropped.ok) << dropped.why;
    EXPECT_EQ("C:\\IN\\DEMO.ZIP", dropped.dos);
    EXPECT_EQ(root + "/IN/DEMO.ZIP", drive.Resolve("C:\\IN\\DEMO.ZIP"));
    EXPECT_EQ(root + "/DEMO.ZIP", drive.Resolve("C:\\DEMO.ZIP"));
    // Wine finds such a letter's folders but opens no file through it.
    const int fd = os::Open(root + "/IN/DEMO.ZIP", os::kRead);
    if (fd < 0) continue;
    os::Close(fd);
    EXPECT_NE(nullptr, drive.Open("C:\\IN\\DEMO.ZIP", "rb"));
    EXPECT_NE(nullptr, drive.Open("C:\\IN\\NEW.ZIP", "wb"));
  }
}

TEST_F(WindowsHostTest, AStartedProgramGetsItsArgumentsGivesItsExitStatusAndCanBeEnded) {
  const std::string cmd = os::Environment("SystemRoot", "C:/windows") + "/system32/cmd.exe";
  const auto run = [&](std::vector<std::string> args, const std::string& out) {
    args.insert(args.begin(), cmd);
    const os::ProcessStart start{.program = cmd,
                                 .args = args,
                                 .folder = dir_,
                                 .output = out,
                                 .inherit = -1,
                                 .extra = {"VORLANX_TEST=in the environment"}};
    std::string error;
    const long pid = os::StartProcess(start, error);
    EXPECT_GE(pid, 0) << error;
    return os::WaitProcess(pid);
  };
  EXPECT_EQ(3, run({"/c", "exit", "3"}, os::NullDevice()));
  const std::string out = dir_ + "/out.txt";
  EXPECT_EQ(0, run({"/c", "echo", "%VORLANX_TEST%"}, out));
  std::ifstream in(os::PathOf(out), std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("in the environment\r", line);
  // One that does not end by itself is ended, and has no exit status of its
  // own.
  // The DOSBox stand-in of the tests, told to wait for a file never made.
  const std::string self = os::ProgramPath();
  const std::string standin = self.substr(0, self.rfind('/')) + "/vorlanx_dosbox_standin.exe";
  const os::ProcessStart hung{.program = standin,
                              .args = {standin},
                              .folder = dir_,
                              .output = os::NullDevice(),
                              .inherit = -1,
                              .extra = {"VORLANX_STANDIN_DIR=" + dir_, "VORLANX_STANDIN_HOLD=1"}};
  std::string error;
  const long pid = os::StartProcess(hung, error);
  ASSERT_GE(pid, 0) << error;
  ::Sleep(200);
  int ended = 0;
  EXPECT_FALSE(os::ProcessEnded(pid, &ended));
  os::EndProcess(pid, false);
  EXPECT_EQ(-1, os::WaitProcess(pid));
  // A process no longer known has ended.
  int status = 0;
  EXPECT_TRUE(os::ProcessEnded(12345678, &status));
  EXPECT_EQ(-1, status);
}

// The user's settings are in %APPDATA%\vorlanx; drive C: is named there as
// Windows writes a folder; DOSBox is found on the PATH or where its
// installer puts it.
TEST_F(WindowsHostTest, SettingsAndDosboxWhereAWindowsUserHasThem) {
  const auto set = [](const char* name, const std::string& value) {
    ::_wputenv_s(os::PathOf(name).wstring().c_str(), os::PathOf(value).wstring().c_str());
  };
  const std::string appdata = os::Environment("APPDATA");
  const std::string programs = os::Environment("ProgramFiles(x86)");
  const std::string path = os::Environment("PATH");
  set("APPDATA", os::NativePath(dir_ + "/Roaming"));
  EXPECT_EQ(os::NativePath(dir_ + "/Roaming") + "/vorlanx", os::UserSettingsFolder());
  EXPECT_EQ(os::UserSettingsFolder() + "/platform.ini", PlatformSettingsPath());

  Make("Roaming.ini", "[drives]\nC = " + os::NativePath(dir_) + "\n");
  const PlatformSettingsLoad loaded = LoadPlatformSettings(dir_ + "/Roaming.ini", dir_);
  EXPECT_TRUE(loaded.problems.empty()) << loaded.problems.front();
  EXPECT_EQ(dir_, loaded.values.drive_c);

  // Found nowhere: its name, for the message that names it.
  set("PATH", dir_ + "/nothing");
  set("ProgramFiles(x86)", dir_ + "/none");
  EXPECT_EQ("DOSBox.exe", os::DefaultRunnerProgram());
  // In its install folder.
  fs::create_directories(os::PathOf(dir_ + "/x86/DOSBox-0.74-3"));
  Make("x86/DOSBox-0.74-3/DOSBox.exe", "MZ");
  set("ProgramFiles(x86)", os::NativePath(dir_ + "/x86"));
  EXPECT_EQ(os::NativePath(dir_ + "/x86") + "/DOSBox-0.74-3/DOSBox.exe",
            os::DefaultRunnerProgram());
  EXPECT_FALSE(FindExecutable(os::DefaultRunnerProgram()).empty());
  // On the PATH, found there by its name, with or without ".exe".
  fs::create_directories(os::PathOf(dir_ + "/bin"));
  Make("bin/DOSBox.exe", "MZ");
  set("PATH", os::NativePath(dir_ + "/nothing") + ";" + os::NativePath(dir_ + "/bin"));
  EXPECT_EQ("DOSBox.exe", os::DefaultRunnerProgram());
  EXPECT_EQ(os::NativePath(dir_ + "/bin") + "/DOSBox.exe", FindExecutable("DOSBox"));

  set("APPDATA", appdata);
  set("ProgramFiles(x86)", programs);
  set("PATH", path);
}

TEST(WindowsPatterns, MatchAsTheShellDoes) {
  struct Case {
    const char* pattern;
    const char* text;
    bool path;
    bool matches;
  };
  const Case cases[] = {
      {"*.ZIP", "A.ZIP", false, true},
      {"*.ZIP", "A.ARJ", false, false},
      {"?.ZIP", "AB.ZIP", false, false},
      {"[AB]*", "BX", false, true},
      {"[!AB]*", "BX", false, false},
      {"[a-c].txt", "b.txt", false, true},
      {"old/*", "old/x/y", true, false},
      {"old/*", "old/x/y", false, true},
      {"old/*/y", "old/x/y", true, true},
      {"\\*", "*", false, true},
      {"*", "", false, true},
      {"a*b*c", "aXbYc", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.matches, os::Matches(c.pattern, c.text, c.path))
        << c.pattern << " " << c.text << " " << c.path;
  }
}

}  // namespace
}  // namespace vorlanx
