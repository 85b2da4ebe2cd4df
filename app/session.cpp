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

void ReadStartupConfiguration(Run& run) {
  const std::string found = FindConfigFile(run.platform);
  if (found.empty()) {
    run.platform.SetCaption("Vorlanx: no VORLANX.CFG found, the built-in settings are in use");
    UseDefaults(run.platform, run.settings);
    return;
  }
  // A file found but not read is not the file in use.
  if (ReadNamedConfiguration(run, found)) run.settings.config_file = found;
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

bool StartRun(Run& run, const StartChecks& checks) {
  if (!AcceptHostSettings(run.platform, checks)) return false;
  // A configuration file that cannot be read has been reported; the run
  // goes on with none of its settings, as the drop then shows.
  ReadStartupConfiguration(run);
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
bool HoldsWhatABatchMovedAside(Platform& platform, const char* folder) {
  if (platform.IsSymbolicLink(folder)) return false;
  for (const DirEntry& e : platform.ListDirectory(folder)) {
    if (!e.directory) return true;
  }
  return false;
}

}  // namespace

void EndRun(Run& run) {
  Platform& platform = run.platform;
  if (platform.BatchRunning()) return;
  // The tidy-up holds the batch lock, so that no drop of another instance
  // starts a batch in the folders it removes. No batch file: no batch.
  bool locked = false;
  if (platform.Exists(kBatchFile)) {
    const BatchLock lock = platform.LockBatch();
    if (lock == BatchLock::kBusy) return;  // a batch began meanwhile: its folders
    locked = lock == BatchLock::kTaken;
  }
  // What the batch extracted goes; an original held aside by a stopped
  // batch stays and is named.
  RemoveExtractionFolders(platform);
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
