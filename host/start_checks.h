// What the start of a run checks on this host (core/start_checks.h's
// StartChecks): the platform settings as they were read, and whether
// DOSBox can mount what the batch needs.
#pragma once

#include <string>

#include "core/start_checks.h"
#include "host/host_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

// Why DOSBox cannot mount drive C:'s directory `drive_dir`, or else the DOS
// tools' directory (when they are installed); "" when it can mount both.
std::string BatchMountProblem(const std::string& drive_dir);

// The start checks of a front end whose platform was made from `loaded`;
// with `runs_batch`, DOSBox must be able to mount the platform's drive C:
// and the DOS tools, or it would abort the batch.
StartChecks HostStartChecks(const PlatformSettingsLoad& loaded, HostPlatform& platform,
                            bool runs_batch);

}  // namespace vorlanx
