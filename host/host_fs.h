// DOS drive C: on the host's file system.
//
// Drive C: is one host directory. A DOS path resolves under it one component
// at a time, ignoring case, the way DOSBox's MOUNT does; a component that does
// not exist yet (a file or directory being created) takes the name as
// written. '/' separates components as '\' does, as DOS allows; only the
// host paths that the platform itself handed out (the configuration file's)
// are used as host paths.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "platform/platform.h"

namespace vorlanx {

// Names in the host directory `dir` that equal `name` ignoring case, in
// byte order.
std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name);

// The host path of a DOS path under `drive_dir`, resolved case-insensitively.
// `cwd` is the DOS current directory as components from the root, used for
// a path without a leading backslash. "" for a path on another drive.
std::string DosToHost(const std::string& drive_dir, const std::string& dos_path,
                      const std::vector<std::string>& cwd = {});

// The DOS path of a host path (a dropped file), or why it cannot have one.
// A relative host path is taken against the process's working directory.
DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path);

class HostFileSystem {
 public:
  explicit HostFileSystem(std::string drive_dir);

  const std::string& DriveDir() const { return drive_dir_; }
  // The host path of a DOS path (or of an allowed host path), "" when it
  // has none.
  std::string Resolve(const std::string& path) const;
  // Lets a host path, which the platform found or was given by the user,
  // be used as it is.
  void AllowHostPath(const std::string& host_path) { host_paths_.insert(host_path); }
  // The DOS current directory, e.g. "C:\" or "C:\QUIBTMP".
  std::string CurrentDirectory() const;

  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) const;
  bool RemoveDir(const std::string& path) const;
  bool RemoveFile(const std::string& path) const;
  std::string MakeWorkFolder(const std::string& path) const;
  bool IsSymbolicLink(const std::string& path) const;
  bool RemoveTree(const std::string& path) const;
  std::vector<DirEntry> ListDirectory(const std::string& path) const;
  bool Exists(const std::string& path) const;
  bool ChangeDir(const std::string& path);

 private:
  std::string drive_dir_;             // host directory of drive C:
  std::vector<std::string> cwd_;      // DOS current directory, components from the root
  std::set<std::string> host_paths_;  // host paths used as they are
};

}  // namespace vorlanx
