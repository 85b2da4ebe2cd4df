// What every front end does at its start and at its end: the one start
// sequence (the host's settings, the configuration file or the defaults,
// the check that the batch can run, the batch lock, the log's banner), and
// at the end the tidy-up of the work directories with the warning about
// archives left aside.
#pragma once

#include <string>
#include <vector>

#include "core/run.h"
#include "core/start_checks.h"

namespace vorlanx {

// The configuration file's name, searched in the start directory, along
// the PATH, in the user's settings folder and at the root of drive C:.
inline constexpr char kConfigName[] = "VORLANX.CFG";

// The full host path of the configuration file, "" when there is none.
std::string FindConfigFile(Platform& platform);

// What the command line changes of the configuration, for one run only.
struct ConfigurationOverrides {
  std::string config_file;  // the host path of the file to read instead of searching; "": search
  ArchiveKind target = NOT_AN_ARCHIVE;  // the kind new archives are made in; NOT_AN_ARCHIVE keeps
  int scan = -1;                        // 1: scan, 0: do not; -1 keeps
  std::string log_file;                 // the log's DOS path, the log then written; "" keeps
};

// Names the configuration file at `path` in the caption, then reads it; a
// file that cannot be read changes no setting and is reported. Whether it
// was read.
bool ReadNamedConfiguration(Run& run, const std::string& path);

// Reads the configuration file that the search finds (naming it in the
// caption first) or installs the defaults (saying so in the caption); or the file `overrides`
// names, then its other changes. False only when a file named in `overrides` cannot be read: the
// run should not go on with settings it did not ask for.
bool ReadStartupConfiguration(Run& run, const ConfigurationOverrides& overrides = {});

// Shows each problem of the host's settings; false, after saying that
// nothing was done, when the settings file cannot be read: without it the
// program would not know its drive C:.
bool AcceptHostSettings(Platform& platform, const StartChecks& checks);

// The start of a run that drops files, for every front end, in this order:
// the host's settings (AcceptHostSettings), the configuration, the check
// that the batch can run, the batch lock, the log banner. The lock comes
// before the banner, so that a start refused while a batch runs leaves
// that batch's log as it is. True when the run has begun: it then holds the
// batch lock, which the drop that follows takes over (a front end without
// one gives it up). False, after every message, when it was refused; a
// refused lock has had the end-of-run tidy-up (EndRun) then.
bool StartRun(Run& run, const StartChecks& checks = {},
              const ConfigurationOverrides& overrides = {});

// The clean-up of the program's end. Skipped while a started batch still
// runs: the work directories are the batch's then.
void EndRun(Run& run);

// Once a batch the program followed has ended, before its end is read:
// the failed originals it left in the groups of \VORLANX\ERROR are moved
// up into that folder (GatherFailedOriginals), under the batch lock;
// nothing while another batch runs.
void GatherAfterBatch(Platform& platform);

}  // namespace vorlanx
