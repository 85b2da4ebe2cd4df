// The lines written for the file in hand: all of an archive's lines in its
// folders of their own, and the command lines among them: its extraction
// into the work directory, the virus scan of what was extracted, and the
// new archive made from the work directory with its comment lines. Each
// command goes into the batch file with its follow-up; the extraction and
// the creation are noted in the log first.
#pragma once

#include <string>
#include <vector>

#include "core/run.h"

namespace vorlanx {

// Logs "Uncompressing <base>" and writes the extraction line for the file's
// kind with its error move, and a jump to the label `end` when that move
// fails; a kind that cannot be extracted gets the log line alone. With
// `failed_marker`, a failure makes that folder and ends the archive's lines
// at `end` whether its move succeeded or not.
void WriteExtraction(Run& run, const std::string& end, const std::string& failed_marker = {});

// Writes the scanner line with its virus move. The scanner is given its
// switches only: it scans the work directory, the current one. A find
// makes the folder `found_marker` and ends the archive's lines at the
// label `end`, also when the move fails.
void WriteScan(Run& run, const std::string& found_marker, const std::string& end);

// Where the original archive is while its new one is made, and the label
// that ends the archive's lines.
struct Repacking {
  std::string original;  // the original as it stands in the batch: held aside, or in place
  std::string end;       // the label after the archive's last line
  // The label of the lines that move the original and whatever new archive
  // was made into \VORLANX\ERROR, which a failed creation line (or check)
  // jumps to, and the archive's number.
  std::string failed;
  unsigned number = 0;
  // Whether the new archive is read back and compared with the work
  // folder's list.
  bool read_back = false;
};

// Logs "Creating New Archive <base> " and writes the creation line or lines
// of the target, each followed by the jump to `failed` when it fails; then
// the lines that strip or set the new archive's comment, which only a
// successful creation reaches, and the read-back. A target that cannot be
// made gets the log line alone.
void WriteRepacking(Run& run, const Repacking& repacking);

// The files the target's creation makes for the file in hand: its path
// without extension with each of the target's extensions; none without a
// target.
std::vector<std::string> NewArchiveFiles(const Run& run);

// The number of the next archive's folders: the first after the last
// archive's whose folders nothing stands in the way of (its holding folder
// only when the batch holds originals aside or scans), so that a name
// left in a work folder costs only its number.
unsigned NextArchiveNumber(const Run& run);

// Writes the lines of the file in hand as the next archive of the batch
// (the drop has decided to convert it): extract it into a folder of its
// own, scan what came out, hold the original aside, pack the new archive,
// and delete the original only once the new one exists; then leave and
// remove its folders. Notes the archive and the files it makes in the batch
// in progress.
void WriteArchiveLines(Run& run);

}  // namespace vorlanx
