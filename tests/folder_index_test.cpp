// The folders' listings the drive keeps: they give the answers of a fresh
// look, find what another program made outside a drop, and follow the
// program's own changes at once.
#include "host/folder_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/drive.h"
#include "host/dropped_path.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

class FolderIndexTest : public ::testing::Test {
 protected:
  std::string Drive() const { return plat.FileSystem().DriveDir(); }
  test::TestPlatform plat;
};

// The folders' listings are kept, and give the answers a fresh look at the
// folder gives, in a folder of many files too: the DOS path of a dropped
// file or why it has none (its twins that differ in case included), and
// the host file a DOS path names (the exact spelling first, else the first
// in byte order). Asked again, from the kept listing, the answers stay.
TEST_F(FolderIndexTest, KeptListingsGiveTheAnswersOfAFreshLook) {
  const std::string d = Drive();
  if (!test::CaseTwinsCanBeMade(d)) GTEST_SKIP() << test::kNoCaseTwins;
  for (int i = 0; i < 500; ++i) plat.WriteFile("many/F" + std::to_string(1000 + i) + ".ZIP", "");
  for (const char* f : {"many/x.zip", "many/X.ZIP", "many/Mixed.Arj", "many/long-name.zip",
                        "many/CON.ZIP", "many/a.txt", "many/A.TXT", "MANY2/b.zip", "many2/c.zip"}) {
    plat.WriteFile(f, "");
  }
  struct Dropped {
    std::string host;  // relative to the drive
    std::string dos;   // "" when refused
    std::string why;   // part of the reason
  };
  const Dropped dropped[] = {
      {"many/F1234.ZIP", "C:\\many\\F1234.ZIP", ""},
      {"many/Mixed.Arj", "C:\\many\\Mixed.Arj", ""},
      {"many/x.zip", "", "differs only in case"},
      {"many/X.ZIP", "", "differs only in case"},
      {"many/long-name.zip", "", "not a DOS name"},
      {"many/CON.ZIP", "", "names a DOS device"},
      {"MANY2/b.zip", "", "\"MANY2\" has a twin that differs only in case"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Dropped& c : dropped) {
      SCOPED_TRACE(c.host + (round > 0 ? ", asked again" : ""));
      const DroppedPath fresh = HostToDos(d, d + "/" + c.host);
      const DroppedPath kept = plat.DosPathOf(d + "/" + c.host);
      for (const DroppedPath& got : {fresh, kept}) {
        EXPECT_EQ(c.dos, got.dos);
        EXPECT_EQ(c.dos.empty(), !got.ok);
        EXPECT_NE(std::string::npos, got.why.find(c.why)) << got.why;
      }
      EXPECT_EQ(fresh.why, kept.why);
    }
  }
  struct Named {
    const char* dos;
    std::string host;  // relative to the drive
  };
  const Named named[] = {
      {"C:\\MANY\\f1234.zip", "many/F1234.ZIP"}, {"C:\\MANY\\a.txt", "many/a.txt"},
      {"C:\\MANY\\A.TXT", "many/A.TXT"},         {"C:\\MANY\\a.Txt", "many/A.TXT"},
      {"C:\\MANY\\NEW.ZIP", "many/NEW.ZIP"},     {"\\many2\\c.zip", "many2/c.zip"},
      {"\\Many2\\B.ZIP", "MANY2/b.zip"},
  };
  DirectoryIndex index;
  for (int round = 0; round < 2; ++round) {
    for (const Named& c : named) {
      SCOPED_TRACE(std::string(c.dos) + (round > 0 ? ", asked again" : ""));
      EXPECT_EQ(d + "/" + c.host, DosToHost(d, c.dos));
      EXPECT_EQ(d + "/" + c.host, DosToHost(d, c.dos, {}, &index));
      EXPECT_EQ(d + "/" + c.host, plat.FileSystem().Resolve(c.dos));
    }
  }
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "a.txt"}), NamesIgnoringCase(d + "/many", "a.TXT"));
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "a.txt"}),
            NamesIgnoringCase(d + "/many", "a.TXT", &index));
}

// Outside a drop another program may change the drive: a name that a kept
// listing lacks is looked for again when its folder has changed since, and
// each drop begins with fresh listings. While a drop lasts the listings it
// read are trusted: a name they lack is not there.
TEST_F(FolderIndexTest, WhatAnotherProgramMadeIsFound) {
  HostFileSystem& fs = plat.FileSystem();
  const std::string d = Drive();
  plat.WriteFile("IN/OLD.ZIP", "");
  EXPECT_FALSE(plat.Exists("C:\\IN\\NEW.ZIP"));  // its folder's listing is kept now
  plat.WriteFile("IN/new.zip", "made by another program");
  EXPECT_TRUE(plat.Exists("C:\\IN\\NEW.ZIP"));
  EXPECT_EQ(d + "/IN/new.zip", fs.Resolve("C:\\IN\\NEW.ZIP"));
  EXPECT_EQ("C:\\IN\\new.zip", plat.DosPathOf(d + "/IN/new.zip").dos);
  auto opened = plat.Open("C:\\IN\\NEW.ZIP", "rb");
  ASSERT_TRUE(opened);
  char buf[8] = {};
  EXPECT_EQ(sizeof buf, opened->Read(buf, sizeof buf));

  // Made between two drops: the next drop finds it.
  EXPECT_FALSE(plat.Exists("C:\\IN\\NEXT.ZIP"));
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_FALSE(plat.Exists("C:\\IN\\LATER.ZIP"));
  plat.UnlockBatch();
  plat.WriteFile("IN/NEXT.ZIP", "");
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  EXPECT_TRUE(plat.Exists("C:\\IN\\NEXT.ZIP"));

  // Made while a drop lasts: not there for the drop, there after it.
  plat.WriteFile("IN/LATER.ZIP", "");
  EXPECT_FALSE(plat.Exists("C:\\IN\\LATER.ZIP"));
  plat.UnlockBatch();
  EXPECT_TRUE(plat.Exists("C:\\IN\\LATER.ZIP"));
}

// The program's own changes are seen at once, also while a drop trusts its
// listings: a file it made, a folder it made, and what it removed (the
// twin left of two is a twin no more, a folder's twin too). A folder it
// removed takes its listing and its held descriptor along: made again, it
// shows what it holds now, and its files open.
TEST_F(FolderIndexTest, OwnChangesAreSeenAtOnce) {
  if (!test::CaseTwinsCanBeMade(Drive())) GTEST_SKIP() << test::kNoCaseTwins;
  plat.WriteFile("QUIBTMP/1/A.TXT", "extracted");
  plat.WriteFile("QUIBTMP/1/SUB/B.TXT", "extracted");
  plat.WriteFile("VORLANX/GONE.TXT", "");
  plat.WriteFile("VORLANX/t.txt", "");
  plat.WriteFile("VORLANX/T.TXT", "");
  plat.WriteFile("DROP/A.ZIP", "");
  std::filesystem::create_directories(plat.Host("drop"));
  ASSERT_EQ(BatchLock::kTaken, plat.LockBatch());
  ASSERT_FALSE(plat.DosPathOf(plat.Host("VORLANX/t.txt")).ok);  // a twin
  for (const char* path :
       {"C:\\QUIBTMP\\1\\A.TXT", "C:\\QUIBTMP\\1\\SUB\\B.TXT", "C:\\VORLANX\\NEW.TXT",
        "C:\\VORLANX\\ADDED.TXT", "C:\\VORLANX\\ERROR"}) {
    plat.Exists(path);  // every folder's listing is read
  }
  ASSERT_TRUE(plat.Open("C:\\QUIBTMP\\1\\A.TXT", "rb"));  // its folder held open
  struct Step {
    const char* what;
    std::function<bool()> change;  // true when it succeeded
    const char* path;
    bool there;  // afterwards
  };
  const Step steps[] = {
      {"a file made", [&] { return plat.Open("C:\\VORLANX\\NEW.TXT", "w") != nullptr; },
       "c:\\vorlanx\\new.txt", true},
      {"a file appended to, made",
       [&] { return plat.Open("C:\\VORLANX\\ADDED.TXT", "at") != nullptr; },
       "C:\\VORLANX\\ADDED.TXT", true},
      {"a folder made", [&] { return plat.MakeWorkFolder("\\VORLANX\\ERROR").empty(); },
       "C:\\VORLANX\\ERROR", true},
      {"a file removed", [&] { return plat.RemoveFile("C:\\VORLANX\\NEW.TXT"); },
       "C:\\VORLANX\\NEW.TXT", false},
      {"a folder removed", [&] { return plat.RemoveDir("C:\\VORLANX\\ERROR"); },
       "C:\\VORLANX\\ERROR", false},
      {"a tree removed", [&] { return plat.RemoveTree("\\QUIBTMP\\1"); }, "C:\\QUIBTMP\\1", false},
      {"a tree removed: its files", [] { return true; }, "C:\\QUIBTMP\\1\\A.TXT", false},
      {"a tree removed: its folders' files", [] { return true; }, "C:\\QUIBTMP\\1\\SUB\\B.TXT",
       false},
      {"a folder made again", [&] { return plat.MakeWorkFolder("\\QUIBTMP\\1").empty(); },
       "C:\\QUIBTMP\\1", true},
      {"a folder made again: what it holds now",
       [&] {
         plat.WriteFile("QUIBTMP/1/C.TXT", "made again");
         return true;
       },
       "C:\\QUIBTMP\\1\\C.TXT", true},
      {"one of two twins removed", [&] { return plat.RemoveFile("C:\\VORLANX\\T.TXT"); },
       "C:\\VORLANX\\T.TXT", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.change());
    EXPECT_EQ(step.there, plat.Exists(step.path)) << step.path;
  }
  EXPECT_TRUE(plat.Exists("C:\\VORLANX\\GONE.TXT"));
  EXPECT_EQ("C:\\VORLANX\\t.txt", plat.DosPathOf(plat.Host("VORLANX/t.txt")).dos);  // no twin now
  // The folder of dropped files checked just before: its twin removed, it
  // is checked again.
  ASSERT_FALSE(plat.DosPathOf(plat.Host("DROP/A.ZIP")).ok);
  ASSERT_TRUE(plat.RemoveDir("C:\\drop"));
  EXPECT_EQ("C:\\DROP\\A.ZIP", plat.DosPathOf(plat.Host("DROP/A.ZIP")).dos);
  auto again = plat.Open("C:\\QUIBTMP\\1\\C.TXT", "rb");
  ASSERT_TRUE(again);
  char buf[16] = {};
  EXPECT_EQ("made again", std::string(buf, again->Read(buf, sizeof buf)));
  plat.UnlockBatch();
}

}  // namespace
}  // namespace vorlanx
