// The window program's run, the same on every system once its window
// system is up: platform.ini read, the platform of the window system
// (`PlatformOf`, a WindowPlatform) made on it, and the shell started with
// the command line's files; the exit code.
#pragma once

#include <string>
#include <vector>

#include "app/shell.h"
#include "core/run.h"
#include "desktop/window_options.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"

namespace vorlanx {

template <class PlatformOf>
int RunWindowProgram(const std::string& working_dir, const WindowOptions& options) {
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  PlatformOf plat(loaded.values);
  Run run(plat);
  plat.FollowSettings(run.settings);
  // Every drop of the window starts a batch: DOSBox must be able to mount drive C:.
  Shell shell(run, plat.Window(), HostStartChecks(loaded, plat, true));
  shell.ExpandDropsWith(
      [&plat](const std::vector<std::string>& dropped) { return plat.FilesOfDrop(dropped); });
  return shell.Start(options.files, options.minimized);
}

}  // namespace vorlanx
