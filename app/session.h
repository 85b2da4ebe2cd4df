// What every front end does at its start and at its end: find and read the
// configuration file (or install the defaults), begin the log, and at the
// end tidy the work directories and warn about archives left aside.
#pragma once

#include <string>

#include "core/run.h"

namespace vorlanx {

// The configuration file's name, searched in the start directory and then
// along the PATH.
inline constexpr char kConfigName[] = "VORLANX.CFG";

// The full host path of the configuration file, "" when there is none.
std::string FindConfigFile(Platform& platform);

// Names the configuration file at `path` in the caption, then reads it; a
// file that cannot be read changes no setting and is reported. Whether it
// was read.
bool ReadNamedConfiguration(Run& run, const std::string& path);

// Reads the configuration file that the search finds (naming it in the
// caption first) or installs the defaults.
void ReadStartupConfiguration(Run& run);

// The start of a run: the configuration, then the log banner.
void StartRun(Run& run);

// The clean-up of the program's end. Skipped while a started batch still
// runs: the work directories are the batch's then.
void EndRun(Run& run);

}  // namespace vorlanx
