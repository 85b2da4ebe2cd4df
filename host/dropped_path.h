// Dropped host paths checked for the DOS path they have on drive C:, or why
// they have none: every part of the path below the drive's folder must be a
// DOS name that names no DOS device and has no twin that differs only in
// case, the whole no longer than DOS takes, and the last part a file.
#pragma once

#include <string>
#include <vector>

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

// Why a path of DOS components under the host folder `root` could lead
// DOS to another entry than the one it names: a component with a twin that
// differs only in case, or one that may be the short name DOSBox gives
// another entry of its folder; "" when neither. A program, a work folder
// and a new archive are checked so, whether they exist yet or not.
std::string WhyPathIsAmbiguous(const std::string& root, const std::vector<std::string>& parts,
                               DirectoryIndex& index);

}  // namespace vorlanx
