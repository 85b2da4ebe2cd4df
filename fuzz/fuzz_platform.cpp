/*
 * Keeps one platform for the whole process, built on first use, and writes input files onto its
 * drive.
 */
#include "fuzz/fuzz_platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/state.h"

namespace vorlanx::fuzz {

namespace fs = std::filesystem;

Platform& FuzzPlatform() {
  // The setup runs on the first call only; later calls do not reset the run state.
  static Platform* const plat = [] {
    // Destroyed at exit, which removes the drive.
    static Platform p("vorlanx-fuzz");
    SetPlatform(&p);
    InitRunState();
    return &p;
  }();
  return *plat;
}

void WriteDriveFile(const std::string& relative, const std::uint8_t* data, std::size_t n) {
  const std::string host = FuzzPlatform().Host(relative);
  if (relative.find('/') != std::string::npos) {
    // A failure left in ec shows up as the abort when fopen fails.
    std::error_code ec;
    fs::create_directories(fs::path(host).parent_path(), ec);
  }
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) std::abort();
  // With n 0, data may be null and the file is left empty.
  if (n > 0 && std::fwrite(data, 1, n, f) != n) std::abort();
  std::fclose(f);
}

}  // namespace vorlanx::fuzz
