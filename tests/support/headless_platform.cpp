/*
 * Gives each platform a drive C: for its own lifetime: the base class is constructed on a fresh
 * folder, which the destructor removes with all that was written there.
 */
#include "tests/support/headless_platform.h"

#include <cstdlib>
#include <filesystem>

#include "host/os.h"

namespace vorlanx::test {

namespace fs = std::filesystem;

std::string MakeTemporaryDirectory(const std::string& prefix) {
  const std::string dir =
      os::MakeUniqueFolder(os::TextOf(fs::temp_directory_path() / os::PathOf(prefix + "-")));
  if (dir.empty()) std::abort();
  return dir;
}

HeadlessPlatform::HeadlessPlatform(const std::string& prefix)
    : HostPlatform(MakeTemporaryDirectory(prefix)) {}

HeadlessPlatform::~HeadlessPlatform() {
  // Unlocking comes first, while the drive's folder still exists.
  UnlockBatch();
  // A link a test made is removed, not gone into.
  os::RemoveTree(FileSystem().DriveDir());
}

std::string HeadlessPlatform::Host(const std::string& relative) const {
  return FileSystem().DriveDir() + "/" + relative;
}

}  // namespace vorlanx::test
