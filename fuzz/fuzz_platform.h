// The platform of a fuzz target: drive C: in a fresh temporary directory,
// removed when the process ends; messages counted, the batch never started.
//
// Each fuzz target is built from its one source file, so the platform is
// defined here in full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/headless_platform.h"

namespace vorlanx::fuzz {

// The process's one platform, made on the first call and destroyed at exit,
// which removes the drive.
inline test::HeadlessPlatform& FuzzPlatform() {
  static test::HeadlessPlatform plat("vorlanx-fuzz");
  return plat;
}

// Writes `n` bytes as the file `relative` under drive C:, replacing what it
// held (in place: names linked to the same file see the new bytes too).
inline void WriteDriveFile(const std::string& relative, const std::uint8_t* data, std::size_t n) {
  const std::string host = FuzzPlatform().Host(relative);
  if (relative.find('/') != std::string::npos) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
  }
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) std::abort();
  if (n > 0 && std::fwrite(data, 1, n, f) != n) std::abort();
  std::fclose(f);
}

}  // namespace vorlanx::fuzz
