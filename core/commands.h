// The command lines written for one archive: its extraction into the work
// directory, the virus scan of what was extracted, and the new archive made
// from the work directory with its comment lines. Each step goes into the
// batch file through WriteBat; the extraction and the creation are noted in
// the log first.
#pragma once

#include <string>

#include "core/state.h"

namespace vorlanx {

// Logs "Uncompressing <file>" and writes the extraction line for
// current.Archiver with its error move; a kind without an extraction command
// gets the log line alone. `file` is the archive's path without extension.
void Expand(const std::string& file);

// Writes the scanner line (ScanFile, ScanSwitch) with its virus move. The
// argument is not used: the scanner runs on the work directory.
void VirusCheck(const std::string& ArchiveFile);

// Logs "Creating New Archive <file> " and writes the creation line or lines
// for settings.Selection, each with its error move, then the lines that strip
// or set the new archive's comment (PKZIP and ARJ targets only). A target
// without a creation command gets the log line alone.
void ReZip(const std::string& file);

// True when Expand writes an extraction line for this kind.
bool HasExtractionCommand(ArchiveKind kind);

// True when ReZip writes a creation line for this target.
bool HasCreationCommand(ArchiveKind kind);

}  // namespace vorlanx
