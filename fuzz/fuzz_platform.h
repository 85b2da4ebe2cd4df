// The platform of a fuzz target: drive C: in a fresh temporary directory,
// removed when the process ends; message boxes counted, program starts and
// the other window calls doing nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/host/headless_platform.h"

namespace vorlanx::fuzz {

// The fuzz targets' platform.
using Platform = HeadlessPlatform;

// The process's one platform: made and installed, with the run state at its
// initial values, on the first call.
Platform& FuzzPlatform();

// Writes `n` bytes as the file `relative` under drive C:, replacing what it
// held (in place: names linked to the same file see the new bytes too).
void WriteDriveFile(const std::string& relative, const std::uint8_t* data, std::size_t n);

}  // namespace vorlanx::fuzz
