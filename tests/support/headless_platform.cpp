#include "tests/support/headless_platform.h"

#include <cstdlib>
#include <filesystem>

namespace vorlanx::test {

namespace fs = std::filesystem;

std::string MakeTemporaryDirectory(const std::string& prefix) {
  std::string dir = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(dir.data())) std::abort();
  return dir;
}

HeadlessPlatform::HeadlessPlatform(const std::string& prefix)
    : HostPlatform(MakeTemporaryDirectory(prefix)) {}

HeadlessPlatform::~HeadlessPlatform() {
  UnlockBatch();
  std::error_code ec;
  fs::remove_all(FileSystem().DriveDir(), ec);
}

std::string HeadlessPlatform::Host(const std::string& relative) const {
  return FileSystem().DriveDir() + "/" + relative;
}

}  // namespace vorlanx::test
