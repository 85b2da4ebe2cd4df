/*
 * Brackets a run: StartRun loads the configuration file, or the defaults without one, then logs
 * the banner; EndRun stops accepting drops, then tidies up and reports errors.
 */
#include "shell/startup.h"

#include <vector>

#include "config/config.h"
#include "core/drop.h"
#include "core/log.h"
#include "core/state.h"
#include "shell/platform.h"

namespace vorlanx {

// The start directory is searched before those of PATH, and the first match wins; "" means no
// directory holds the file.
std::string FindConfigFile() {
  std::vector<std::string> dirs{platform().StartDirectory()};
  for (const std::string& dir : platform().PathDirectories()) dirs.push_back(dir);
  for (const std::string& dir : dirs) {
    std::string found = platform().FindInDirectory(dir, kConfigName);
    if (!found.empty()) return found;
  }
  return {};
}

void ReadStartupConfiguration() {
  const std::string found = FindConfigFile();
  if (!found.empty()) {
    // The caption names the file before it is read.
    text.szTemp = "Vorlanx Using File: " + found;
    platform().SetWindowText(hWnd, text.szTemp);
    settings.ConfigFile = found;
    GET_OPTIONS(settings.ConfigFile);
  } else {
    UseDefaults();
  }
}

void StartRun() {
  ReadStartupConfiguration();
  LogBanner();
}

void EndRun() {
  platform().DragAcceptFiles(hWnd, false);
  // While a batch still runs, its work directories must stay and its errors are not final, so both
  // steps below are skipped.
  if (platform().BatchRunning()) return;
  RemoveEmptyWorkDirectories();
  if (platform().Exists("\\VORLANX\\ERROR") || platform().Exists("\\VORLANX\\VIRUS")) {
    platform().MessageBox(
        0, "Check your log file or look in the\nNewly created VORLANX\\ERROR and/or VORLANX\\VIRUS",
        "There are errors", MB_OK);
  }
}

}  // namespace vorlanx
