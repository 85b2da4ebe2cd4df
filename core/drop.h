// A drop of files: the batch header, the per-file pipeline, the start of
// the batch and the tidying of the work directories.
#pragma once

#include <string>

#include "core/state.h"
#include "shell/platform.h"

namespace vorlanx {

// Handles one drop. Returns true when the batch file was written (it is
// then started as well, unless the start itself fails), false when the drop
// was refused or the batch file could not be created.
bool WMDropFiles(DropHandle WParam, Window hWnd_);

// Runs the pipeline on the file held in current.FullDropFile and
// current.DropFile.
void Recurse_Through();

// Fills current.FullDropFile with a dropped DOS path as it was given and
// current.DropFile with the same path without its extension.
void SetDropFile(const std::string& dos_path);

// The pipeline's first step: upper-cases current.FullDropFile and sets
// current.Archiver to its kind, which it returns.
ArchiveKind IdentifyCurrentFile();

// Removes the work directories in the root that are empty; any failure is
// ignored.
void RemoveEmptyWorkDirectories();

}  // namespace vorlanx
