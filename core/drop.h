// A drop of files: the batch header, the per-file pipeline, the tidying of
// the work directories and the start of the batch.
#pragma once

#include <string>
#include <vector>

#include "core/run.h"
#include "recognition/identify.h"

namespace vorlanx {

// What became of a drop.
struct DropResult {
  bool written;          // the batch file was written (false: refused, or it could not be created)
  BatchStart start;      // what became of its start (when written)
  unsigned archives;     // the archives it holds; none: it was not started
  bool stopped = false;  // Run::stop_drop stopped it: the batch was emptied, nothing started
};

// Handles one drop of `paths`, in their order, as the drop source gave them
// (the platform turns each into its DOS path). Every problem has been shown
// to the user when it returns. Stopped by Run::stop_drop between two files
// (or before the start), it empties the batch file, starts nothing, removes
// the work folders it left empty and gives the lock up.
DropResult HandleDrop(Run& run, const std::vector<std::string>& paths);

// Takes the batch lock (again, if this run holds it already); false, after
// saying why, when another batch holds it or the batch file cannot be
// opened.
bool TakeBatchLock(Run& run);

// Decides what becomes of the file in hand and does nothing else: it
// identifies the file and applies the filters in order (the conversion
// list, what can be extracted and made, maximum compression, executables,
// the batch's own programs, authenticity stamps, the extension, readability and a free name for
// the new archive), showing the box and writing the log line of a filter where it has
// one. A conversion names the number the file would have as the next archive of the batch.
FileDecision Decide(Run& run);

// Runs the pipeline on the file in hand: decides it and, when it is
// converted, writes its lines into the batch as the next archive of it.
// Returns what it decided.
FileDecision ConvertFile(Run& run);

// The pipeline's first step: upper-cases the path of the file in hand and
// identifies it, showing what kept the identification from reading it
// (`found`, when given, receives all the identification found). Returns
// the kind, which the file in hand also holds.
ArchiveKind IdentifyFileInHand(Run& run, Identification* found = nullptr);

}  // namespace vorlanx
