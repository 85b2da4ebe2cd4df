// Dropped host paths checked for the DOS path they have on drive C:, or why
// they have none: every part of the path below the drive's folder must be a
// DOS name that names no DOS device and has no twin that differs only in
// case, the whole no longer than DOS takes, and the last part a file.
#pragma once

#include <string>

#include "host/folder_index.h"
#include "platform/platform.h"

namespace vorlanx {

// The DOS path of a host path (a dropped file) on drive C: under
// `drive_dir`, or why it cannot have one. A relative host path is taken
// against the process's working directory. `host_out`, when given,
// receives the file's canonical host path; `regular_out` whether its
// folder's listing shows it as a regular file.
DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path,
                      DirectoryIndex* index = nullptr, std::string* host_out = nullptr,
                      bool* regular_out = nullptr);

}  // namespace vorlanx
