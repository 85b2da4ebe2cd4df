// Drive C: on the host: DOS paths to host paths, one component at a time
// ignoring case; the current directory; files opened, written, made and
// removed as the drive's own, never through a link.
#include "host/drive.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_platform.h"
#include "host/os.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

class DriveTest : public ::testing::Test {
 protected:
  std::string Drive() const { return plat.FileSystem().DriveDir(); }
  test::TestPlatform plat;
};

// DOS path → host path, one component at a time, ignoring case.
TEST_F(DriveTest, ResolvesDosPathsIgnoringCase) {
  if (!test::CaseTwinsCanBeMade(Drive())) GTEST_SKIP() << test::kNoCaseTwins;
  plat.WriteFile("in/demo.zip", "z");
  plat.WriteFile("twin/A.TXT", "upper");
  plat.WriteFile("twin/a.txt", "lower");
  plat.WriteFile("twin/b.txt", "lower only");
  struct Case {
    const char* dos;
    std::string host;  // relative to the drive; "" means no host path
  };
  const Case cases[] = {
      {"C:\\IN\\DEMO.ZIP", "in/demo.zip"},             // existing entries, any case
      {"c:\\In\\Demo.Zip", "in/demo.zip"},             // drive letter in lower case too
      {"\\IN\\DEMO.ZIP", "in/demo.zip"},               // no drive: the current one
      {"C:\\TWIN\\a.txt", "twin/a.txt"},               // the exact spelling wins
      {"C:\\TWIN\\A.TXT", "twin/A.TXT"},               //
      {"C:\\TWIN\\a.TXT", "twin/A.TXT"},               // else the first in byte order
      {"C:\\TWIN\\B.TXT", "twin/b.txt"},               //
      {"C:\\NEW\\OUT.ARJ", "NEW/OUT.ARJ"},             // being created: as written
      {"C:\\IN\\..\\IN\\.\\DEMO.ZIP", "in/demo.zip"},  // . and ..
      {"C:\\..\\..\\IN", "in"},                        // never above the root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(Drive() + "/" + c.host, plat.FileSystem().Resolve(c.dos));
  }
  EXPECT_EQ("", plat.FileSystem().Resolve("D:\\IN\\DEMO.ZIP"));  // no drive D:
  // '/' is a separator as in DOS; only a host path the platform handed out
  // passes as it is.
  EXPECT_EQ(Drive() + "/in/demo.zip", plat.FileSystem().Resolve("/IN/DEMO.ZIP"));
  plat.FileSystem().AllowHostPath("/etc/hostname");
  EXPECT_EQ("/etc/hostname", plat.FileSystem().Resolve("/etc/hostname"));
  EXPECT_EQ("upper", plat.ReadFile("twin/A.TXT"));
}

TEST_F(DriveTest, CurrentDirectoryForRelativePaths) {
  plat.WriteFile("quibtmp/x.txt", "x");
  EXPECT_TRUE(plat.ChangeDir("\\QUIBTMP"));
  EXPECT_EQ("C:\\QUIBTMP", plat.FileSystem().CurrentDirectory());
  EXPECT_TRUE(plat.Exists("X.TXT"));
  EXPECT_FALSE(plat.ChangeDir("\\NOSUCH"));
  EXPECT_EQ("C:\\QUIBTMP", plat.FileSystem().CurrentDirectory());
  EXPECT_TRUE(plat.ChangeDir("\\"));
  EXPECT_FALSE(plat.Exists("X.TXT"));
}

TEST_F(DriveTest, OpenRemoveExists) {
  plat.WriteFile("dir/f.bin", "abc");
  EXPECT_FALSE(plat.Open("C:\\DIR", "rb"));  // a directory is no file
  auto f = plat.Open("C:\\DIR\\F.BIN", "rb");
  ASSERT_TRUE(f);
  char buf[8] = {};
  EXPECT_EQ(3U, f->Read(buf, sizeof buf));
  EXPECT_FALSE(f->Seek(-1, Whence::Set));
  f.reset();
  EXPECT_FALSE(plat.RemoveDir("C:\\DIR"));  // not empty
  std::filesystem::remove(plat.Host("dir/f.bin"));
  EXPECT_TRUE(plat.RemoveDir("C:\\DIR"));
  EXPECT_FALSE(plat.Exists("C:\\DIR"));
}

// The batch and the log are never written through a link: its target may
// lie anywhere, outside drive C: too. Neither a link to a file nor a
// dangling one is opened for writing, and the target stays as it was.
TEST_F(DriveTest, WritingDoesNotFollowALink) {
  if (const std::string why = test::WhyNoLinks(Drive()); !why.empty()) GTEST_SKIP() << why;
  test::TestPlatform outside;
  outside.WriteFile("TARGET.TXT", "not yours");
  std::filesystem::create_symlink(outside.Host("TARGET.TXT"), plat.Host("THEBATCH.BAT"));
  std::filesystem::create_symlink(outside.Host("NEW.TXT"), plat.Host("VORLANX.LOG"));
  for (const char* mode : {"w", "w+", "at"}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(plat.Open("C:\\THEBATCH.BAT", mode));
    EXPECT_FALSE(plat.Open("C:\\VORLANX.LOG", mode));
  }
  EXPECT_EQ("not yours", outside.ReadFile("TARGET.TXT"));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("NEW.TXT")));
  EXPECT_TRUE(plat.IsSymbolicLink("C:\\THEBATCH.BAT"));
  EXPECT_TRUE(plat.IsSymbolicLink("\\vorlanx.log"));  // dangling
  EXPECT_FALSE(plat.IsSymbolicLink("C:\\NONE.TXT"));

  // A file of the drive itself is written, created or appended to.
  plat.WriteFile("OWN.TXT", "old");
  auto own = plat.Open("C:\\OWN.TXT", "at");
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->Write("+"));
  own.reset();
  auto made = plat.Open("C:\\NEW.TXT", "w+");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Write("new"));
  made.reset();
  EXPECT_EQ("old+", plat.ReadFile("OWN.TXT"));
  EXPECT_EQ("new", plat.ReadFile("NEW.TXT"));
  EXPECT_FALSE(plat.IsSymbolicLink("C:\\OWN.TXT"));
}

// A file the program writes (the batch, the log) is written anew and
// renamed into place, or appended to only while it has no other name: a
// second name of it (a copy of the drive made with hard links, a link to a
// file outside) keeps its bytes. Nothing of the new file is left beside it.
TEST_F(DriveTest, AFileWithASecondNameIsReplacedNotWrittenThrough) {
  test::TestPlatform outside;
  struct Case {
    const char* mode;
    const char* after;  // the drive's file once "new" is written
  };
  const Case cases[] = {{"w", "new"}, {"w+", "new"}, {"at", "old+new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::filesystem::remove(plat.Host("VORLANX.LOG"));
    outside.WriteFile("SECOND.LOG", "old+");
    std::filesystem::create_hard_link(outside.Host("SECOND.LOG"), plat.Host("VORLANX.LOG"));

    auto log = plat.Open("C:\\VORLANX.LOG", c.mode);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->Write("new"));
    log.reset();

    EXPECT_EQ("old+", outside.ReadFile("SECOND.LOG"));
    EXPECT_EQ(c.after, plat.ReadFile("VORLANX.LOG"));
    EXPECT_EQ(1U, std::filesystem::hard_link_count(plat.Host("VORLANX.LOG")));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Drive())) {
      names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(std::vector<std::string>{"VORLANX.LOG"}, names);
  }
}

// A name that is a link of any kind is taken, dangling or not: DOSBox
// would create the file it points to. No folder that leads out of drive C:
// is followed to write, make or remove anything; a link that stays on the
// drive is followed as DOSBox follows it.
TEST_F(DriveTest, NoPathLeadsOutOfTheDriveThroughALink) {
  if (const std::string why = test::WhyNoLinks(Drive()); !why.empty()) GTEST_SKIP() << why;
  test::TestPlatform outside;
  outside.WriteFile("F.TXT", "not yours");
  outside.WriteFile("SUB/G.TXT", "not yours");
  std::filesystem::create_directories(outside.Host("EMPTY"));
  std::filesystem::create_directory_symlink(outside.FileSystem().DriveDir(), plat.Host("OUT"));
  std::filesystem::create_directories(plat.Host("IN"));
  std::filesystem::create_symlink(outside.Host("NONE.ARJ"), plat.Host("IN/DEMO.ARJ"));
  std::filesystem::create_symlink(outside.Host("F.TXT"), plat.Host("IN/LINK.ARJ"));

  EXPECT_TRUE(plat.Exists("C:\\IN\\DEMO.ARJ"));  // dangling
  EXPECT_TRUE(plat.Exists("C:\\IN\\LINK.ARJ"));
  EXPECT_FALSE(plat.Exists("C:\\IN\\FREE.ARJ"));
  for (const char* mode : {"w", "w+", "at"}) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(plat.Open("C:\\OUT\\VORLANX.LOG", mode));
    EXPECT_FALSE(plat.Open("C:\\OUT\\F.TXT", mode));
  }
  EXPECT_FALSE(plat.RemoveFile("C:\\OUT\\F.TXT"));
  EXPECT_FALSE(plat.RemoveTree("C:\\OUT\\SUB"));
  EXPECT_FALSE(plat.RemoveDir("C:\\OUT\\EMPTY"));
  EXPECT_NE("", plat.MakeWorkFolder("\\OUT\\VORLANX"));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("VORLANX.LOG")));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("VORLANX")));
  EXPECT_EQ("not yours", outside.ReadFile("F.TXT"));
  EXPECT_EQ("not yours", outside.ReadFile("SUB/G.TXT"));
  EXPECT_TRUE(std::filesystem::exists(outside.Host("EMPTY")));

  std::filesystem::create_directories(plat.Host("REAL"));
  std::filesystem::create_directory_symlink(plat.Host("REAL"), plat.Host("INNER"));
  auto inner = plat.Open("C:\\INNER\\A.TXT", "w");
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->Write("a"));
  inner.reset();
  EXPECT_EQ("a", plat.ReadFile("REAL/A.TXT"));
}

// Makes `link` lead to `target`, a folder (`folder`) or a file: a symbolic
// link on POSIX; on Windows a junction for a folder where one can be made,
// else a symbolic link. "" when made and seen as a link, else why not.
std::string MakeLink(const std::string& target, const std::string& link, bool folder) {
#ifdef _WIN32
  const std::wstring wide_link = os::PathOf(link).wstring();
  const std::wstring wide_target = os::PathOf(target).wstring();
  bool made = false;
  DWORD junction_error = 0;  // why no junction was made
  if (folder && ::CreateDirectoryW(wide_link.c_str(), nullptr)) {
    // A junction: a mount point reparse point whose target is "\??\" and
    // the full path; needs no privilege.
    const std::wstring substitute = L"\\??\\" + wide_target;
    const std::size_t names = (substitute.size() + 2) * sizeof(wchar_t);  // both ended by 0
    // Reparse buffer: tag (4), data length (2), reserved (2), then the
    // offsets and lengths of the substitute and print names (2 each), then
    // the names.
    std::vector<unsigned char> buffer(16 + names, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
      buffer[at] = static_cast<unsigned char>(v & 0xFF);
      buffer[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    const std::size_t tag = IO_REPARSE_TAG_MOUNT_POINT;
    put16(0, tag & 0xFFFF);
    put16(2, tag >> 16);
    put16(4, 8 + names);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, 0);
    std::memcpy(buffer.data() + 16, substitute.data(), substitute.size() * sizeof(wchar_t));
    HANDLE h = ::CreateFileW(wide_link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    made = h != INVALID_HANDLE_VALUE &&
           ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                             static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (!made) {
      junction_error = ::GetLastError();
      ::RemoveDirectoryW(wide_link.c_str());
    }
  }
  if (!made && !::CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(),
                                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                                          (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0))) {
    return "links cannot be made here (Windows error " + std::to_string(::GetLastError()) + ")";
  }
  std::string how = made ? "a junction" : "a symbolic link";
  if (junction_error != 0) {
    how = "no junction can be made here (Windows error " + std::to_string(junction_error) +
          "), and a symbolic link";
  }
#else
  (void)folder;
  std::string how = "a symbolic link";
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    return std::string("links cannot be made here (") + std::strerror(errno) + ")";
  }
#endif
  os::FileInfo info;
  std::vector<os::Entry> listed;
  const std::string parent = link.substr(0, link.rfind('/'));
  const std::string name = link.substr(link.rfind('/') + 1);
  // The walk goes by the listing's kinds: the link must be listed as one.
  const bool seen =
      os::LinkInfo(link, info) && info.kind == os::Kind::kLink && os::ListFolder(parent, listed) &&
      std::any_of(listed.begin(), listed.end(), [&](const os::Entry& e) {
        return e.name == name && (e.kind == os::Kind::kLink || e.kind == os::Kind::kUnknown);
      });
  if (!seen) {
    os::RemoveFile(link) || os::RemoveFolder(link);
    how += " made here is not seen as a link";
    return how;
  }
  return {};
}

// A tree is removed with the links in it, but never through them: the
// folder or file a link leads to, outside the tree, is kept whole.
TEST_F(DriveTest, ATreeIsRemovedWithItsLinksButNotWhatTheyLeadTo) {
  struct Case {
    const char* what;
    const char* link;  // in the tree (drive C:'s TREE)
    bool folder;       // leads to the outside folder, else to a file in it
    bool by_drive;     // removed by HostFileSystem::RemoveTree, else os::RemoveTree
  };
  const Case cases[] = {
      {"a folder link at the top", "TREE/OUT", true, false},
      {"a folder link deep down", "TREE/A/B/OUT", true, false},
      {"a file link", "TREE/A/KEEP.LNK", false, false},
      {"a folder link, the drive's tree", "TREE/A/OUT", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform outside("vorlanx-outside");
    outside.WriteFile("KEEP.TXT", "not yours");
    outside.WriteFile("SUB/KEEP.TXT", "not yours");
    plat.WriteFile("TREE/A/B/F.TXT", "ours");
    plat.WriteFile("TREE/G.TXT", "ours");
    const std::string target =
        c.folder ? outside.FileSystem().DriveDir() : outside.Host("KEEP.TXT");
    if (const std::string why = MakeLink(target, plat.Host(c.link), c.folder); !why.empty()) {
      GTEST_SKIP() << why;
    }
    if (c.by_drive) {
      EXPECT_TRUE(plat.RemoveTree("C:\\TREE"));
    } else {
      EXPECT_TRUE(os::RemoveTree(plat.Host("TREE")));
    }
    os::FileInfo info;
    EXPECT_FALSE(os::LinkInfo(plat.Host("TREE"), info));
    EXPECT_EQ("not yours", outside.ReadFile("KEEP.TXT"));
    EXPECT_EQ("not yours", outside.ReadFile("SUB/KEEP.TXT"));
  }
  // Nothing there is nothing left to remove; a file is removed as one.
  EXPECT_TRUE(os::RemoveTree(plat.Host("NONE")));
  plat.WriteFile("ONE.TXT", "x");
  EXPECT_TRUE(os::RemoveTree(plat.Host("ONE.TXT")));
  EXPECT_FALSE(std::filesystem::exists(os::PathOf(plat.Host("ONE.TXT"))));
}

// The batch lock is the flock on the file that is the batch: when the
// batch is written anew, the new file is locked before it takes the
// name, so that another program never finds the batch unlocked while the
// lock is held, and the lock goes with the file once it is given up.
TEST_F(DriveTest, TheBatchLockMovesToTheBatchWrittenAnew) {
  if (!test::OpenFilesCanBeReplaced(Drive())) {
    GTEST_SKIP() << "a file held open cannot be replaced here (Wine)";
  }
  const auto taken_elsewhere = [&] {
    const int fd = os::Open(plat.Host("THEBATCH.BAT"), os::kRead);
    const bool taken = fd >= 0 && !os::TryLock(fd);
    if (fd >= 0) os::Close(fd);
    return taken;
  };
  test::TestPlatform outside;
  outside.WriteFile("COPY.BAT", "the copy's batch");
  std::filesystem::create_hard_link(outside.Host("COPY.BAT"), plat.Host("THEBATCH.BAT"));
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  for (const char* mode : {"w+", "w"}) {
    SCOPED_TRACE(mode);
    auto bat = plat.Open("\\THEBATCH.BAT", mode);
    ASSERT_TRUE(bat);
    EXPECT_TRUE(bat->Write("MD \\QUIBTMP"));
    bat.reset();
    EXPECT_TRUE(taken_elsewhere());
  }
  EXPECT_EQ("the copy's batch", outside.ReadFile("COPY.BAT"));
  EXPECT_EQ("MD \\QUIBTMP", plat.ReadFile("THEBATCH.BAT"));
  plat.UnlockBatch();
  EXPECT_FALSE(taken_elsewhere());
  EXPECT_FALSE(plat.BatchRunning());
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  plat.UnlockBatch();
}

// A work folder is made when it is missing and must then be a folder of
// the drive that files can be made in; else the reason, for the user.
TEST_F(DriveTest, MakeWorkFolder) {
  if (const std::string why = test::WhyNoLinks(Drive()); !why.empty()) GTEST_SKIP() << why;
  test::TestPlatform outside;
  plat.WriteFile("VORLANX/OLD.TXT", "kept");
  plat.WriteFile("QUIBTMP", "a file");
  std::filesystem::create_symlink(outside.FileSystem().DriveDir(), plat.Host("LINKED"));
  std::filesystem::create_symlink(outside.Host("GONE"), plat.Host("DANGLING"));
  // Folders that DOS could take for others: twins that differ in case, one
  // in a twin, another's short name.
  for (const char* folder : {"TWIN", "Twin", "INNER/WORK", "inner/x", "Inner", "long folder"}) {
    std::filesystem::create_directories(plat.Host(folder));
  }
  struct Case {
    const char* folder;
    std::string why;  // the start of the reason; "" when it can be used
  };
  const Case cases[] = {
      {"\\TWIN", "\"TWIN\" has a twin that differs only in case"},
      {"\\INNER\\WORK", "\"INNER\" has a twin that differs only in case"},
      {"\\LONGFO~1", "\"LONGFO~1\" may be the short name DOSBox gives \"long folder\""},
      {"\\VORLANX", ""},         // there already
      {"\\VORLANX\\ERROR", ""},  // made
      {"\\vorlanx\\error", ""},  // the same, in other letters
      {"\\QUIBTMP", "a file of that name is in the way"},
      {"\\LINKED", "it is a symbolic link, not a folder"},
      {"\\DANGLING", "it is a symbolic link, not a folder"},
      {"\\NONE\\1", "it cannot be made ("},  // its parent is missing
      {"D:\\VORLANX", "it is not on drive C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string why = plat.MakeWorkFolder(c.folder);
    EXPECT_EQ(c.why, why.substr(0, c.why.size())) << why;
    EXPECT_EQ(c.why.empty(), why.empty()) << why;
  }
  EXPECT_TRUE(std::filesystem::is_directory(plat.Host("VORLANX/ERROR")));
  EXPECT_EQ("kept", plat.ReadFile("VORLANX/OLD.TXT"));
  EXPECT_EQ("a file", plat.ReadFile("QUIBTMP"));
  EXPECT_TRUE(std::filesystem::is_empty(outside.FileSystem().DriveDir()));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("GONE")));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("NONE")));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("LONGFO~1")));
}

TEST_F(DriveTest, MakeWorkFolderThatCannotBeWrittenTo) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder is not closed to writes by its permission bits";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
#endif
  std::filesystem::create_directories(plat.Host("QUIBTMP"));
  std::filesystem::permissions(plat.Host("QUIBTMP"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  EXPECT_EQ("files cannot be made in it", plat.MakeWorkFolder("\\QUIBTMP"));
  std::filesystem::permissions(plat.Host("QUIBTMP"), std::filesystem::perms::owner_all);
}

// RemoveFile takes a regular file only: not a folder, and not a link (nor
// the file it points to).
TEST_F(DriveTest, RemoveFileRemovesOnlyAFile) {
  if (const std::string why = test::WhyNoLinks(Drive()); !why.empty()) GTEST_SKIP() << why;
  test::TestPlatform outside;
  outside.WriteFile("TARGET.TXT", "not yours");
  plat.WriteFile("VORLANX/NOCOMENT.TXT", "");
  std::filesystem::create_directories(plat.Host("VORLANX/EMPTY"));
  std::filesystem::create_symlink(outside.Host("TARGET.TXT"), plat.Host("VORLANX/LINK.TXT"));
  EXPECT_TRUE(plat.RemoveFile("\\VORLANX\\NOCOMENT.TXT"));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("VORLANX/NOCOMENT.TXT")));
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\NOCOMENT.TXT"));  // gone already
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\EMPTY"));
  EXPECT_TRUE(std::filesystem::is_directory(plat.Host("VORLANX/EMPTY")));
  EXPECT_FALSE(plat.RemoveFile("\\VORLANX\\LINK.TXT"));
  EXPECT_TRUE(std::filesystem::is_symlink(plat.Host("VORLANX/LINK.TXT")));
  EXPECT_EQ("not yours", outside.ReadFile("TARGET.TXT"));
}

// A move never replaces a file, in any case of its name, never moves a
// link or a folder, and takes nothing out of the drive.
TEST_F(DriveTest, MoveWithoutReplacingReplacesNothing) {
  test::TestPlatform outside;
  plat.WriteFile("ERROR/0/A.ZIP", "a");
  plat.WriteFile("ERROR/0/B.ZIP", "b");
  plat.WriteFile("ERROR/b.zip", "earlier b");
  std::filesystem::create_directories(plat.Host("ERROR/0/DIR"));
  // Where no link can be made (Wine), the link's row finds no file.
  const bool links = test::WhyNoLinks(Drive()).empty();
  if (links) {
    std::filesystem::create_symlink(plat.Host("ERROR/0/A.ZIP"), plat.Host("ERROR/0/LINK.ZIP"));
  }
  struct Case {
    const char* from;
    std::string to;
    bool moved;
  };
  const Case cases[] = {
      {"\\ERROR\\0\\A.ZIP", "\\ERROR\\A.ZIP", true},
      {"\\ERROR\\0\\B.ZIP", "\\ERROR\\B.ZIP", false},  // taken as b.zip
      {"\\ERROR\\0\\DIR", "\\ERROR\\DIR", false},
      {"\\ERROR\\0\\LINK.ZIP", "\\ERROR\\LINK.ZIP", false},
      {"\\ERROR\\0\\GONE.ZIP", "\\ERROR\\GONE.ZIP", false},
      {"\\ERROR\\0\\B.ZIP", outside.Host("B.ZIP"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(c.moved, plat.MoveWithoutReplacing(c.from, c.to));
  }
  EXPECT_EQ("a", plat.ReadFile("ERROR/A.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(plat.Host("ERROR/0/A.ZIP")));
  EXPECT_EQ("b", plat.ReadFile("ERROR/0/B.ZIP"));
  EXPECT_EQ("earlier b", plat.ReadFile("ERROR/b.zip"));
  EXPECT_EQ(links, std::filesystem::is_symlink(plat.Host("ERROR/0/LINK.ZIP")));
  EXPECT_FALSE(std::filesystem::exists(outside.Host("B.ZIP")));
}

// The DOS path just given for a dropped file opens that file without a new
// look-up, but only while the listings are the ones it was checked
// against: once they are read again (a new drop), the file that another
// program renamed in case meanwhile is found under its new spelling, and
// the file it removed is gone.
TEST_F(DriveTest, TheLastDroppedFileOpensAsItIsNow) {
  if (!test::CaseTwinsCanBeMade(Drive())) GTEST_SKIP() << test::kNoCaseTwins;
  const std::string d = Drive();
  plat.WriteFile("IN/demo.zip", "old bytes");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  const DroppedPath dropped = plat.DosPathOf(d + "/IN/demo.zip");
  ASSERT_TRUE(dropped.ok);
  EXPECT_EQ("C:\\IN\\demo.zip", dropped.dos);
  ASSERT_TRUE(plat.Open(dropped.dos, "rb"));
  plat.UnlockBatch();

  std::filesystem::rename(d + "/IN/demo.zip", d + "/IN/DEMO.ZIP");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  auto renamed = plat.Open(dropped.dos, "rb");
  ASSERT_TRUE(renamed);
  char buf[16] = {};
  EXPECT_EQ("old bytes", std::string(buf, renamed->Read(buf, sizeof buf)));
  EXPECT_EQ(d + "/IN/DEMO.ZIP", plat.FileSystem().Resolve(dropped.dos));
  plat.UnlockBatch();

  const DroppedPath again = plat.DosPathOf(d + "/IN/DEMO.ZIP");
  ASSERT_TRUE(again.ok);
  std::filesystem::remove(d + "/IN/DEMO.ZIP");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_FALSE(plat.Open(again.dos, "rb"));
  plat.UnlockBatch();
}

// A platform on a drive C: that is given, and shows nothing.
class GonePlatform : public HostPlatform {
 public:
  using HostPlatform::HostPlatform;
  void ShowMessage(const std::string&, const std::string&, Severity) override {}
  void SetCaption(const std::string&) override {}
  BatchStart StartBatch() override { return {BatchStart::Outcome::kNotStarted, {}}; }
};

// Drive C:'s folder is gone, removed by its path or while Vorlanx was
// started in it (".", the working folder, deleted): the batch lock says so
// instead of the batch file's "No such file or directory".
TEST(DriveGone, TheLockNamesTheMissingFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes no folder that a program is in";
#endif
  struct Case {
    const char* what;
    bool working_folder;  // drive C: is "."
  };
  const Case cases[] = {{"removed by its path", false}, {"the working folder", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = test::MakeTemporaryDirectory("vorlanx-gone");
    char back[4096];
    ASSERT_NE(nullptr, ::getcwd(back, sizeof back));
    if (c.working_folder) {
      ASSERT_EQ(0, ::chdir(dir.c_str()));
    }
    std::filesystem::remove_all(dir);
    {
      GonePlatform plat(c.working_folder ? "." : dir);
      EXPECT_EQ(BatchLock::kUnavailable, plat.LockBatch());
      EXPECT_NE(std::string::npos, plat.BatchFileProblem().find(" is no longer there (it was "
                                                                "deleted or moved away)"))
          << plat.BatchFileProblem();
    }
    ASSERT_EQ(0, ::chdir(back));
  }
}

}  // namespace
}  // namespace vorlanx
