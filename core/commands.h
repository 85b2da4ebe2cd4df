// The command lines written for the file in hand: its extraction into the
// work directory, the virus scan of what was extracted, and the new archive
// made from the work directory with its comment lines. Each goes into the
// batch file with its follow-up; the extraction and the creation are noted
// in the log first.
#pragma once

#include "core/run.h"

namespace vorlanx {

// Logs "Uncompressing <base>" and writes the extraction line for the file's
// kind with its error move; a kind that cannot be extracted gets the log
// line alone.
void WriteExtraction(Run& run);

// Writes the scanner line with its virus move. The scanner is given its
// switches only: it scans the work directory, the current one.
void WriteScan(Run& run);

// Logs "Creating New Archive <base> " and writes the creation line or lines
// of the target, each with its error move, then the lines that strip or set
// the new archive's comment. A target that cannot be made gets the log line
// alone.
void WriteRepacking(Run& run);

}  // namespace vorlanx
