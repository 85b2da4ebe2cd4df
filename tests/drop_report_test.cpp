// What became of a batch's archives, read from drive C: as the batch left
// it, and how far a running batch is.
#include "host/drop_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// Archive n of a batch: C:\<path> made into the archive `made`.
FileDecision Archive(unsigned n, const std::string& path, const std::string& made) {
  return {Decision::kConvert, path, "PKZIP2", "ARJ", {}, n, made};
}

// Each case sets the drive up, looks at it as the batch starts, does what
// the batch would have done, and reads the end of every archive.
TEST(DropReport, EndOfEachArchiveFromTheDrive) {
  using Act = void (*)(test::TestPlatform&);
  struct Case {
    const char* what;
    std::vector<FileDecision> archives;
    Act before;  // the drive before the batch (besides the originals)
    Act batch;   // what the batch did
    bool originals_deleted;
    std::vector<std::string> lines;
  };
  const FileDecision demo = Archive(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ARJ");
  const Act nothing = [](test::TestPlatform&) {};
  const Case cases[] = {
      {"converted",
       {demo},
       nothing,
       [](test::TestPlatform& p) {
         p.WriteFile("IN/DEMO.ARJ", "new");
         fs::remove(p.Host("IN/DEMO.ZIP"));
       },
       true,
       {"converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)"}},
      {"converted, the original kept",
       {demo},
       nothing,
       [](test::TestPlatform& p) { p.WriteFile("IN/DEMO.ARJ", "new"); },
       false,
       {"converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)"}},
      {"moved to ERROR beside an earlier one, and its new archive left half made",
       {demo},
       [](test::TestPlatform& p) { p.WriteFile("VORLANX/ERROR/DEMO.ZIP", "earlier"); },
       [](test::TestPlatform& p) {
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/ERROR/DEMO~1.ZIP"));
         p.WriteFile("IN/DEMO.ARJ", "half");
       },
       true,
       {"moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO~1.ZIP"}},
      {"a long name moved to ERROR cut short",
       {Archive(1, "C:\\IN\\LONGNAME.ZIP", "C:\\IN\\LONGNAME.ARJ")},
       [](test::TestPlatform& p) {
         p.WriteFile("IN/LONGNAME.ZIP", "zip");
         p.WriteFile("VORLANX/ERROR/LONGNAME.ZIP", "earlier");
       },
       [](test::TestPlatform& p) {
         fs::rename(p.Host("IN/LONGNAME.ZIP"), p.Host("VORLANX/ERROR/LONGNA~1.ZIP"));
       },
       true,
       {"moved-to-error C:\\IN\\LONGNAME.ZIP -> C:\\VORLANX\\ERROR\\LONGNA~1.ZIP"}},
      {"two of one name moved to ERROR",
       {Archive(1, "C:\\A\\DEMO.ZIP", "C:\\A\\DEMO.ARJ"),
        Archive(2, "C:\\B\\DEMO.ZIP", "C:\\B\\DEMO.ARJ")},
       [](test::TestPlatform& p) {
         p.WriteFile("A/DEMO.ZIP", "a");
         p.WriteFile("B/DEMO.ZIP", "b");
       },
       [](test::TestPlatform& p) {
         fs::rename(p.Host("A/DEMO.ZIP"), p.Host("VORLANX/ERROR/DEMO.ZIP"));
         fs::rename(p.Host("B/DEMO.ZIP"), p.Host("VORLANX/ERROR/DEMO~1.ZIP"));
       },
       true,
       {"moved-to-error C:\\A\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP",
        "moved-to-error C:\\B\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO~1.ZIP"}},
      // MOVE renames: each original keeps its device and inode, whatever
      // name it gets. In byte order X~10 comes before X~9.
      {"two of one name moved to ERROR beside X~1 to X~8",
       {Archive(1, "C:\\A\\X.ZIP", "C:\\A\\X.ARJ"), Archive(2, "C:\\B\\X.ZIP", "C:\\B\\X.ARJ")},
       [](test::TestPlatform& p) {
         p.WriteFile("A/X.ZIP", "a");
         p.WriteFile("B/X.ZIP", "b");
         p.WriteFile("VORLANX/ERROR/X.ZIP", "earlier");
         for (int n = 1; n <= 8; ++n) {
           p.WriteFile("VORLANX/ERROR/X~" + std::to_string(n) + ".ZIP", "earlier");
         }
       },
       [](test::TestPlatform& p) {
         fs::rename(p.Host("A/X.ZIP"), p.Host("VORLANX/ERROR/X~9.ZIP"));
         fs::rename(p.Host("B/X.ZIP"), p.Host("VORLANX/ERROR/X~10.ZIP"));
       },
       true,
       {"moved-to-error C:\\A\\X.ZIP -> C:\\VORLANX\\ERROR\\X~9.ZIP",
        "moved-to-error C:\\B\\X.ZIP -> C:\\VORLANX\\ERROR\\X~10.ZIP"}},
      {"a file of its name in ERROR that is another file",
       {demo},
       [](test::TestPlatform& p) { p.WriteFile("VORLANX/ERROR/DEMO~1.ZIP", "earlier"); },
       [](test::TestPlatform& p) {
         p.WriteFile("VORLANX/ERROR/DEMO.ZIP", "not the original");
         fs::remove(p.Host("IN/DEMO.ZIP"));
       },
       true,
       {"gone C:\\IN\\DEMO.ZIP"}},
      {"moved to VIRUS",
       {demo},
       nothing,
       [](test::TestPlatform& p) {
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/VIRUS/DEMO.ZIP"));
       },
       true,
       {"moved-to-virus C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\VIRUS\\DEMO.ZIP"}},
      {"held, and the next never reached",
       {demo, Archive(2, "C:\\IN\\OTHER.ZIP", "C:\\IN\\OTHER.ARJ")},
       [](test::TestPlatform& p) { p.WriteFile("IN/OTHER.ZIP", "other"); },
       [](test::TestPlatform& p) {
         fs::create_directory(p.Host("VORLANX/1"));
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/1/DEMO.ZIP"));
       },
       true,
       {"held C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\1\\DEMO.ZIP", "untouched C:\\IN\\OTHER.ZIP"}},
      // Only the original's own name in its holding folder is the original;
      // anything else there is named as what it is.
      {"a file planted in the next archive's holding folder",
       {demo, Archive(2, "C:\\IN\\OTHER.ZIP", "C:\\IN\\OTHER.ARJ")},
       [](test::TestPlatform& p) { p.WriteFile("IN/OTHER.ZIP", "other"); },
       [](test::TestPlatform& p) {
         p.WriteFile("VORLANX/2/X.TXT", "planted");
         p.WriteFile("IN/DEMO.ARJ", "new");
         fs::remove(p.Host("IN/DEMO.ZIP"));
       },
       true,
       {"converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)",
        "untouched C:\\IN\\OTHER.ZIP; not an original, left in its holding folder: "
        "C:\\VORLANX\\2\\X.TXT"}},
      {"held beside a planted file",
       {demo},
       nothing,
       [](test::TestPlatform& p) {
         p.WriteFile("VORLANX/1/A.TXT", "planted");
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/1/DEMO.ZIP"));
       },
       true,
       {"held C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\1\\DEMO.ZIP; not an original, left in its holding "
        "folder: C:\\VORLANX\\1\\A.TXT"}},
      {"a planted file of the original's name in its holding folder",
       {demo},
       nothing,
       [](test::TestPlatform& p) {
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/ERROR/DEMO.ZIP"));
         p.WriteFile("VORLANX/1/DEMO.ZIP", "planted");
       },
       true,
       {"moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP; not an original, left "
        "in its holding folder: C:\\VORLANX\\1\\DEMO.ZIP"}},
      {"a new archive of the original's own name",
       {Archive(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ZIP")},
       nothing,
       [](test::TestPlatform& p) {
         fs::create_directory(p.Host("VORLANX/1"));
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/1/DEMO.ZIP"));
         p.WriteFile("IN/DEMO.ZIP", "the new archive");
         fs::remove(p.Host("VORLANX/1/DEMO.ZIP"));
       },
       true,
       {"converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ZIP (not verified)"}},
      {"the original's own name, never reached",
       {Archive(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ZIP")},
       nothing,
       nothing,
       true,
       {"untouched C:\\IN\\DEMO.ZIP"}},
      // A failed extraction marks itself with the empty holding folder; a
      // batch stopped before its tidy-up leaves it: no original is held.
      {"a failed extraction's empty mark",
       {demo},
       nothing,
       [](test::TestPlatform& p) {
         fs::create_directory(p.Host("VORLANX/1"));
         fs::rename(p.Host("IN/DEMO.ZIP"), p.Host("VORLANX/ERROR/DEMO.ZIP"));
       },
       true,
       {"moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP"}},
      {"gone without a new archive",
       {demo},
       nothing,
       [](test::TestPlatform& p) { fs::remove(p.Host("IN/DEMO.ZIP")); },
       true,
       {"gone C:\\IN\\DEMO.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform plat;
    for (const char* dir : {"VORLANX/ERROR", "VORLANX/VIRUS", "QUIBTMP"}) {
      fs::create_directories(plat.Host(dir));
    }
    plat.WriteFile("IN/DEMO.ZIP", "the original");
    c.before(plat);
    const DriveBefore before = LookBeforeTheBatch(plat.FileSystem(), c.archives);
    c.batch(plat);

    std::vector<std::string> lines;
    for (const ArchiveResult& r :
         ReadEndResult(plat.FileSystem(), before, c.originals_deleted, false)) {
      lines.push_back(EndResultLine(r));
    }
    EXPECT_EQ(c.lines, lines);
  }
}

// With the checks on, the end report tells what the check tool's report
// says: the count of a verified conversion, the reason of a failed check,
// none for a check that passed before a later step failed.
TEST(DropReport, TellsWhatTheCheckSaid) {
  struct Case {
    const char* what;
    bool converted;      // the batch converted it, else moved it into ERROR
    const char* report;  // \VORLANX\CHECK\0\1.REP; nullptr for none
    bool verified;       // [batch] verify
    const char* line;
  };
  static const Case kCases[] = {
      {"verified", true, "verified, 12 files\r\n", true,
       "converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (verified, 12 files)"},
      {"checks off", true, "verified, 12 files\r\n", false,
       "converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)"},
      {"no report", true, nullptr, true,
       "converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)"},
      {"a check failed", false, "the extraction gave 3 of 5 members\r\n", true,
       "moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP: the extraction gave 3 "
       "of 5 members"},
      {"members passed, packer failed", false, "all 5 members\r\n", true,
       "moved-to-error C:\\IN\\DEMO.ZIP -> C:\\VORLANX\\ERROR\\DEMO.ZIP"},
  };
  const std::vector<FileDecision> demo = {Archive(1, "C:\\IN\\DEMO.ZIP", "C:\\IN\\DEMO.ARJ")};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::TestPlatform plat;
    for (const char* dir : {"VORLANX/ERROR", "VORLANX/CHECK/0", "QUIBTMP"}) {
      fs::create_directories(plat.Host(dir));
    }
    plat.WriteFile("IN/DEMO.ZIP", "the original");
    // An original of 3 February 2001, long before its new archive.
    const struct timespec old[2] = {{.tv_sec = 981158400, .tv_nsec = 0},
                                    {.tv_sec = 981158400, .tv_nsec = 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, plat.Host("IN/DEMO.ZIP").c_str(), old, 0));
    const DriveBefore before = LookBeforeTheBatch(plat.FileSystem(), demo);
    if (c.converted) {
      fs::remove(plat.Host("IN/DEMO.ZIP"));
      plat.WriteFile("IN/DEMO.ARJ", "new");
    } else {
      fs::rename(plat.Host("IN/DEMO.ZIP"), plat.Host("VORLANX/ERROR/DEMO.ZIP"));
    }
    if (c.report != nullptr) plat.WriteFile("VORLANX/CHECK/0/1.REP", c.report);

    const std::vector<ArchiveResult> results =
        ReadEndResult(plat.FileSystem(), before, true, c.verified);
    ASSERT_EQ(1U, results.size());
    EXPECT_EQ(c.line, EndResultLine(results[0]));

    // Only a verified new archive is given the original's date.
    const bool dated = c.converted && c.verified && c.report != nullptr &&
                       std::string(c.report).starts_with("verified");
    EXPECT_EQ(dated ? 1U : 0U, DateVerifiedArchives(plat.FileSystem(), before, results));
    if (dated) {
      struct stat st {};
      ASSERT_EQ(0, ::stat(plat.Host("IN/DEMO.ARJ").c_str(), &st));
      EXPECT_EQ(981158400, st.st_mtim.tv_sec);
    }
  }
}

TEST(DropReport, SummaryCountsEveryEnd) {
  const std::vector<ArchiveResult> results = {
      {ArchiveEnd::kConverted, "C:\\A.ZIP", "C:\\A.ARJ"},
      {ArchiveEnd::kConverted, "C:\\B.ZIP", "C:\\B.ARJ"},
      {ArchiveEnd::kError, "C:\\C.ZIP", "C:\\VORLANX\\ERROR\\C.ZIP"},
      {ArchiveEnd::kUntouched, "C:\\D.ZIP", ""},
  };
  EXPECT_EQ("2 converted, 1 moved to ERROR, 0 moved to VIRUS, 0 held, 1 untouched",
            EndResultSummary(results));
  EXPECT_EQ("1 converted, 0 moved to ERROR, 0 moved to VIRUS, 0 held, 0 untouched, 1 gone",
            EndResultSummary({results[0], {ArchiveEnd::kGone, "C:\\E.ZIP", ""}}));
}

// The batch is at the highest archive folder in \QUIBTMP (a failed
// archive's folder stays behind it); other names there do not count.
TEST(DropReport, ArchiveInProgressFromItsFolder) {
  test::TestPlatform plat;
  const std::vector<FileDecision> archives = {Archive(1, "C:\\IN\\A.ZIP", "C:\\IN\\A.ARJ"),
                                              Archive(2, "C:\\IN\\B.ZIP", "C:\\IN\\B.ARJ"),
                                              Archive(3, "C:\\IN\\C.ZIP", "C:\\IN\\C.ARJ")};
  EXPECT_EQ(0U, ArchiveInProgress(plat.FileSystem(), archives));
  EXPECT_EQ("DOSBox is starting the batch  0:00", ProgressLine(0, archives, 0));
  for (const char* dir : {"QUIBTMP/1", "QUIBTMP/3", "QUIBTMP/12A"}) {
    fs::create_directories(plat.Host(dir));
  }
  plat.WriteFile("QUIBTMP/7", "a file, no folder");
  EXPECT_EQ(3U, ArchiveInProgress(plat.FileSystem(), archives));
  EXPECT_EQ("archive 3 of 3 C:\\IN\\C.ZIP  1:05", ProgressLine(3, archives, 65));
}

// A folder of \QUIBTMP that the numbering passed over (one the tidy-up
// could not remove), or a link there, is no archive's: the batch is at its
// archives' own folders, and the mark moves on with them.
TEST(DropReport, ArchiveInProgressCountsOnlyTheBatchsOwnFolders) {
  test::TestPlatform plat;
  const std::vector<FileDecision> archives = {Archive(1, "C:\\IN\\A.ZIP", "C:\\IN\\A.ARJ"),
                                              Archive(2, "C:\\IN\\B.ZIP", "C:\\IN\\B.ARJ")};
  fs::create_directories(plat.Host("QUIBTMP/9"));
  fs::create_directories(plat.Host("QUIBTMP/01"));
  fs::create_directory_symlink(plat.Host("QUIBTMP/9"), plat.Host("QUIBTMP/2"));
  EXPECT_EQ(0U, ArchiveInProgress(plat.FileSystem(), archives));
  fs::create_directories(plat.Host("QUIBTMP/1"));
  EXPECT_EQ(1U, ArchiveInProgress(plat.FileSystem(), archives));
  const std::string at_first = ProgressMark(plat.FileSystem(), archives);
  fs::remove(plat.Host("QUIBTMP/1"));
  fs::remove(plat.Host("QUIBTMP/2"));
  fs::create_directories(plat.Host("QUIBTMP/2"));
  EXPECT_EQ(2U, ArchiveInProgress(plat.FileSystem(), archives));
  EXPECT_NE(at_first, ProgressMark(plat.FileSystem(), archives));
}

}  // namespace
}  // namespace vorlanx
