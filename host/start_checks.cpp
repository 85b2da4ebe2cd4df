/*
 * Combines the problems found while the settings were read with a mount check that is only stored
 * here and runs when it is called.
 */
#include "host/start_checks.h"

#include "host/dosbox.h"

namespace vorlanx {

std::string BatchMountProblem(const std::string& drive_dir) {
  std::string problem = MountProblem("Drive C:'s directory", drive_dir);
  // The tools are looked at only when the drive passed, so the drive's problem hides theirs.
  if (const std::string tools = DosToolsDir(); problem.empty() && !tools.empty()) {
    problem = MountProblem("The DOS tools' directory", tools);
  }
  return problem;
}

StartChecks HostStartChecks(const PlatformSettingsLoad& loaded, HostPlatform& platform,
                            bool runs_batch) {
  StartChecks checks{.settings_problems = loaded.problems,
                     .settings_unreadable = loaded.unreadable,
                     .batch_problem = {}};
  if (runs_batch) {
    // Holds the platform by reference: it must outlive the returned checks.
    checks.batch_problem = [&platform] {
      return BatchMountProblem(platform.FileSystem().DriveDir());
    };
  }
  return checks;
}

}  // namespace vorlanx
