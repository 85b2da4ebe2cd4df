#include "app/session.h"

#include <vector>

#include "config/configuration.h"
#include "core/drop.h"
#include "core/log.h"
#include "core/work_folders.h"

namespace vorlanx {

std::string FindConfigFile(Platform& platform) {
  std::vector<std::string> dirs{platform.StartDirectory()};
  for (const std::string& dir : platform.PathDirectories()) dirs.push_back(dir);
  // Started from another folder, the user's own file is still found, and
  // then the one of the drive the batch runs on.
  for (std::string dir : {platform.UserConfigDirectory(), platform.DriveRootDirectory()}) {
    if (!dir.empty()) dirs.push_back(std::move(dir));
  }
  for (const std::string& dir : dirs) {
    std::string found = platform.FindInDirectory(dir, kConfigName);
    if (!found.empty()) return found;
  }
  return {};
}

bool ReadNamedConfiguration(Run& run, const std::string& path) {
  // The caption names the file before it is read.
  run.platform.SetCaption("Vorlanx Using File: " + path);
  if (ReadConfiguration(run.platform, run.settings, path)) return true;
  ReportError(run.platform, "The configuration file " + path +
                                " cannot be read: none of its settings is in force");
  return false;
}

bool ReadStartupConfiguration(Run& run, const ConfigurationOverrides& overrides) {
  Settings& s = run.settings;
  if (!overrides.config_file.empty()) {
    if (!ReadNamedConfiguration(run, overrides.config_file)) return false;
    s.config_file = overrides.config_file;
  } else if (const std::string found = FindConfigFile(run.platform); found.empty()) {
    run.platform.SetCaption("Vorlanx: no VORLANX.CFG found, the built-in settings are in use");
    UseDefaults(run.platform, s);
    run.built_in_settings = true;
  } else if (ReadNamedConfiguration(run, found)) {
    // A file found but not read is not the file in use.
    s.config_file = found;
  }
  if (overrides.target != NOT_AN_ARCHIVE) s.target = overrides.target;
  if (overrides.scan >= 0) s.scan = overrides.scan == 1;
  if (!overrides.log_file.empty()) {
    s.log_file = overrides.log_file;
    s.write_log = true;
  }
  return true;
}

bool AcceptHostSettings(Platform& platform, const StartChecks& checks) {
  for (const std::string& problem : checks.settings_problems) {
    platform.ShowMessage("Platform settings", problem, Severity::kError);
  }
  if (!checks.settings_unreadable) return true;
  platform.ShowMessage("Platform settings",
                       "Nothing was done: make the file readable, or remove it to use the defaults",
                       Severity::kError);
  return false;
}

bool StartRun(Run& run, const StartChecks& checks, const ConfigurationOverrides& overrides) {
  if (!AcceptHostSettings(run.platform, checks)) return false;
  // A configuration file found but not read has been reported; the run
  // goes on with none of its settings, as the drop then shows. One named
  // for the run must be read.
  if (!ReadStartupConfiguration(run, overrides)) return false;
  if (checks.batch_problem) {
    if (const std::string problem = checks.batch_problem(); !problem.empty()) {
      ReportError(run.platform, problem + ". Nothing was written.");
      return false;
    }
  }
  if (!TakeBatchLock(run)) {
    EndRun(run);
    return false;
  }
  WriteLogBanner(run);
  return true;
}

namespace {

// True when the work folder `folder` (ERROR or VIRUS) holds a file a batch
// moved there. A file or a link in its place is a work folder the drop
// refused, and holds nothing of a batch's.
bool HoldsWhatABatchMovedAside(Platform& platform, const std::string& folder) {
  if (platform.IsSymbolicLink(folder)) return false;
  for (const DirEntry& e : platform.ListDirectory(folder)) {
    if (!e.directory) return true;
    // A group of ERROR keeps a file whose name was taken there.
    if (folder == kErrorFolder && IsFolderNumber(e.name) &&
        HoldsWhatABatchMovedAside(platform, folder + "\\" + e.name)) {
      return true;
    }
  }
  return false;
}

// Takes the batch lock for a tidy-up when a batch file is there (no batch
// file: no batch). False when a batch runs; `locked` tells whether the lock
// was taken, to be given up.
bool LockForTidyUp(Platform& platform, bool& locked) {
  locked = false;
  if (!platform.Exists(kBatchFile)) return true;
  const BatchLock lock = platform.LockBatch();
  if (lock == BatchLock::kBusy) return false;
  locked = lock == BatchLock::kTaken;
  return true;
}

}  // namespace

void GatherAfterBatch(Platform& platform) {
  bool locked = false;
  if (platform.BatchRunning() || !LockForTidyUp(platform, locked)) return;
  GatherFailedOriginals(platform);
  if (locked) platform.UnlockBatch();
}

void EndRun(Run& run) {
  Platform& platform = run.platform;
  if (platform.BatchRunning()) return;
  // The tidy-up holds the batch lock, so that no drop of another instance
  // starts a batch in the folders it removes. No batch file: no batch.
  bool locked = false;
  if (!LockForTidyUp(platform, locked)) return;  // a batch began meanwhile: its folders
  // What the batch extracted goes; an original held aside by a stopped
  // batch stays and is named.
  RemoveExtractionFolders(platform);
  GatherFailedOriginals(platform);
  RemoveEmptyWorkDirectories(platform);
  if (locked) platform.UnlockBatch();
  if (HoldsWhatABatchMovedAside(platform, kErrorFolder) ||
      HoldsWhatABatchMovedAside(platform, kVirusFolder)) {
    platform.ShowMessage(
        "There are errors",
        "Check your log file or look in the\nNewly created VORLANX\\ERROR and/or VORLANX\\VIRUS",
        Severity::kNote);
  }
  const std::vector<HeldFile> held = HeldOriginals(platform);
  if (!held.empty() && !run.told_of_held) {
    platform.ShowMessage("Archives held aside", HeldOriginalsNote(held), Severity::kError);
  }
}

}  // namespace vorlanx
