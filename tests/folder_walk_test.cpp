// The files under a folder named in a drop: in name order, excludes left
// out, links listed and never followed, unreadable folders reported.
#include "host/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

class FolderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vorlanx-walk-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    ::chmod(root_.c_str(), 0755);  // readable by the user the unreadable case runs as
  }
  void TearDown() override {
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all);
    }
    fs::remove_all(root_);
  }
  void Write(const std::string& relative) const {
    fs::create_directories((fs::path(root_) / relative).parent_path());
    std::ofstream(root_ + "/" + relative) << "x";
  }
  // The listed files, relative to the walked folder.
  std::vector<std::string> Relative(const FolderFiles& got, const std::string& top) const {
    std::vector<std::string> names;
    for (const std::string& f : got.files) names.push_back(f.substr(top.size() + 1));
    return names;
  }
  std::string root_;
};

// Nested folders come in name order, a folder's files and subfolders
// interleaved by name (byte order: upper case first); links are listed,
// not followed, so a link back up makes no loop; excludes match by name
// and by relative path, and an excluded folder is not entered.
TEST_F(FolderWalkTest, NameOrderExcludesAndLinks) {
  for (const char* f : {"IN/B.ZIP", "IN/A/Z.ARJ", "IN/A/DEEP/ONE.LZH", "IN/C/C.ZIP", "IN/a.zip",
                        "IN/OLD/KEEP.ZIP", "IN/A/NOTE.TXT", "OUT.ZIP"}) {
    Write(f);
  }
  fs::create_directory_symlink(root_ + "/IN", root_ + "/IN/A/LOOP");
  fs::create_symlink(root_ + "/OUT.ZIP", root_ + "/IN/LINK.ZIP");
  fs::create_directories(root_ + "/IN/EMPTY");
  const std::string in = root_ + "/IN";

  struct Case {
    const char* what;
    std::vector<std::string> excludes;
    std::vector<std::string> files;  // relative to IN
  };
  const Case cases[] = {
      {"everything",
       {},
       {"A/DEEP/ONE.LZH", "A/LOOP", "A/NOTE.TXT", "A/Z.ARJ", "B.ZIP", "C/C.ZIP", "LINK.ZIP",
        "OLD/KEEP.ZIP", "a.zip"}},
      {"by name, at any depth",
       {"*.TXT", "LOOP"},
       {"A/DEEP/ONE.LZH", "A/Z.ARJ", "B.ZIP", "C/C.ZIP", "LINK.ZIP", "OLD/KEEP.ZIP", "a.zip"}},
      {"a folder by name, and one by relative path",
       {"OLD", "A/DEEP"},
       {"A/LOOP", "A/NOTE.TXT", "A/Z.ARJ", "B.ZIP", "C/C.ZIP", "LINK.ZIP", "a.zip"}},
      {"a relative path's * stays in its folder",
       {"A/*.ARJ", "*/C.ZIP"},
       {"A/DEEP/ONE.LZH", "A/LOOP", "A/NOTE.TXT", "B.ZIP", "LINK.ZIP", "OLD/KEEP.ZIP", "a.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FolderFiles got = FilesUnder(in, c.excludes);
    EXPECT_EQ(c.files, Relative(got, in));
    EXPECT_TRUE(got.problems.empty());
  }
  // Named with a trailing slash, the paths still hold one slash per part.
  EXPECT_EQ(in + "/B.ZIP", FilesUnder(in + "//", {"A", "C", "OLD", "*LINK*"}).files.front());
}

// A folder that cannot be read is one problem, and the walk goes on with
// the rest; a missing folder is one too. Root reads any folder, so then the
// walk runs in a child as another user.
TEST_F(FolderWalkTest, UnreadableFolderIsReportedAndTheRestWalked) {
  for (const char* f : {"IN/A.ZIP", "IN/LOCKED/SECRET.ZIP", "IN/Z.ZIP"}) Write(f);
  for (const char* d : {"", "/IN"}) ::chmod((root_ + d).c_str(), 0755);
  ::chmod((root_ + "/IN/LOCKED").c_str(), 0);
  const std::string in = root_ + "/IN";

  std::vector<std::string> lines;  // "F path" or "P problem"
  int pipe_fds[2];
  ASSERT_EQ(0, ::pipe(pipe_fds));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const FolderFiles got = FilesUnder(in, {});
    std::string out;
    for (const std::string& f : got.files) out += "F " + f + "\n";
    for (const std::string& p : got.problems) out += "P " + p + "\n";
    const ssize_t written = ::write(pipe_fds[1], out.data(), out.size());
    ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ("F " + in + "/A.ZIP\nF " + in + "/Z.ZIP\nP Could not read the folder " + in +
                "/LOCKED: Permission denied\n",
            text);

  const FolderFiles missing = FilesUnder(root_ + "/NONE", {});
  EXPECT_TRUE(missing.files.empty());
  ASSERT_EQ(1u, missing.problems.size());
  EXPECT_NE(std::string::npos, missing.problems[0].find("/NONE: No such file or directory"));
}

}  // namespace
}  // namespace vorlanx
