// The command lines written for the file in hand: its extraction into the
// work directory, the virus scan of what was extracted, and the new archive
// made from the work directory with its comment lines. Each goes into the
// batch file with its follow-up; the extraction and the creation are noted
// in the log first.
#pragma once

#include <string>

#include "core/run.h"

namespace vorlanx {

// Logs "Uncompressing <base>" and writes the extraction line for the file's
// kind with its error move, and a jump to the label `end` when that move
// fails; a kind that cannot be extracted gets the log line alone.
void WriteExtraction(Run& run, const std::string& end);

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
};

// Logs "Creating New Archive <base> " and writes the creation line or lines
// of the target, each with the move of the original into \VORLANX\ERROR
// when it fails and a jump to the end when the original is gone (moved
// there); then the lines that strip or set the new archive's comment, which
// only a successful creation reaches. A target that cannot be made gets the
// log line alone.
void WriteRepacking(Run& run, const Repacking& repacking);

}  // namespace vorlanx
