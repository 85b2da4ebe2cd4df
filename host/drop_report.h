// What a front end can tell about a batch it waits for: how far the batch
// is, read from the archives' work folders while it runs, and what became
// of each archive, read from drive C: once it has ended.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "host/drive.h"
#include "host/os.h"
#include "platform/platform.h"

namespace vorlanx {

// What an archive of the batch looked like on the drive before the batch
// started, so that its end can be told from the drive alone.
struct ArchiveBefore {
  FileDecision archive;      // its decision (kConvert): number, original, new archive
  bool present = false;      // the original was there
  std::uint64_t device = 0;  // and was this file (a new archive of the same name is another)
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  os::Time changed;
};

// The drive before the batch: every archive. What ERROR and VIRUS held is
// told apart from an original moved there by the files' identities.
struct DriveBefore {
  std::vector<ArchiveBefore> archives;
};

DriveBefore LookBeforeTheBatch(HostFileSystem& fs, const std::vector<FileDecision>& archives);

// What became of one archive.
enum class ArchiveEnd {
  kConverted,  // its new archive is there, the original gone (or kept, as configured)
  kError,      // the original was moved into \VORLANX\ERROR
  kVirus,      // the original was moved into \VORLANX\VIRUS
  kHeld,       // the original is held in \VORLANX\<n>: the batch stopped in between
  kUntouched,  // the original is where it was: the batch never got to it
  kGone,       // neither the original nor its new archive is anywhere
};

struct ArchiveResult {
  ArchiveEnd end;
  std::string original;  // its DOS path as dropped
  std::string where;     // the new archive, or where the original is now; "" for none
  // The DOS paths of what else its holding folder holds: no original (an
  // extractor may have put it there), left as it was.
  std::vector<std::string> others = {};
  // With the checks on: for a converted archive "verified, 12 files" (the
  // check's report), "not verified" with them off; for one moved into
  // ERROR the check's reason when a check failed ("the extraction gave 3
  // of 5 members"); "" otherwise.
  std::string check = {};
};

// Reads the end of every archive from the drive; `originals_deleted` as the
// configuration says (DELETE FILES), `verified` as platform.ini's [batch]
// verify (the batch checks conversions only where originals are deleted).
std::vector<ArchiveResult> ReadEndResult(HostFileSystem& fs, const DriveBefore& before,
                                         bool originals_deleted, bool verified);

// Gives each verified new archive its original's date and time, as the
// original had it before the batch (DOSBox keeps a file's date whatever a
// DOS program sets, so the batch itself cannot). An archive not verified,
// or whose new archive is no plain file, keeps its own date. The number
// of archives dated.
std::size_t DateVerifiedArchives(HostFileSystem& fs, const DriveBefore& before,
                                 const std::vector<ArchiveResult>& results);

// One line per archive ("converted C:\IN\DEMO.ZIP -> C:\IN\DEMO.ARJ
// (verified, 12 files)", "moved-to-error ... -> ...: the new archive lacks
// 2 files, first SUB\README.TXT"),
// followed by what else its holding folder holds ("; not an original, left
// in its holding folder: C:\VORLANX\2\X.TXT"), and the summary ("1 converted, 0 moved to ERROR,
// ...").
std::string EndResultLine(const ArchiveResult& r);
std::string EndResultSummary(const std::vector<ArchiveResult>& results);

// The number of the archive the batch is at: the highest \QUIBTMP\<n> there
// is whose n is the folders' number of one of `archives` (an archive's
// folder goes only once it is done, and a failed one keeps it); 0 before
// the first.
unsigned ArchiveInProgress(HostFileSystem& fs, const std::vector<FileDecision>& archives);

// A mark of how far the batch is, which changes whenever it gets on: the
// archive it is at, and the names, sizes and times of what lies in that
// archive's work folders and of its new archive (an archiver at work
// writes there). The same text while the batch makes no progress.
std::string ProgressMark(HostFileSystem& fs, const std::vector<FileDecision>& archives);

// The progress line: archive k of n, its name, the time since the start;
// `at` is the number of the archive's folders (FileDecision::archive).
std::string ProgressLine(unsigned at, const std::vector<FileDecision>& archives, long seconds);

}  // namespace vorlanx
