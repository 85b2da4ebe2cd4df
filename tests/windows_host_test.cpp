// The Windows host's calls (host/os_windows.cpp), run under Wine by the
// cross build: names in any script, the batch lock, links, devices, and
// programs started with their arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/drive.h"
#include "host/os.h"

namespace vorlanx {
namespace {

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
  os::Close(first);
  EXPECT_TRUE(os::TryLock(second));
  os::Close(second);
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

TEST_F(WindowsHostTest, AStartedProgramGetsItsArgumentsAndGivesItsExitStatus) {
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
  // A process no longer known has ended.
  int status = 0;
  EXPECT_TRUE(os::ProcessEnded(12345678, &status));
  EXPECT_EQ(-1, status);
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
