// The platform of a fuzz target: drive C: in a fresh temporary directory,
// removed when the process ends; message boxes, program starts and the other
// window calls do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/host/host_platform.h"

namespace vorlanx::fuzz {

class Platform : public HostPlatform {
 public:
  Platform();
  ~Platform() override;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Host path of a name under drive C: ("F.EXE", "CFG/VORLANX.CFG").
  std::string Host(const std::string& relative) const;

  void MessageBox(Window, const std::string&, const std::string&, unsigned) override { ++boxes; }
  bool WinExec(const std::string&, int) override { return true; }
  void DragAcceptFiles(Window, bool) override {}
  void SetWindowText(Window, const std::string&) override {}
  void InvalidateRect(Window) override {}
  bool GetOpenFileName(Window, std::string&) override { return false; }

  std::size_t boxes = 0;  // message boxes shown so far
};

// The process's one platform: made and installed, with the run state at its
// initial values, on the first call.
Platform& FuzzPlatform();

// Writes `n` bytes as the file `relative` under drive C:, replacing what it
// held (in place: names linked to the same file see the new bytes too).
void WriteDriveFile(const std::string& relative, const std::uint8_t* data, std::size_t n);

}  // namespace vorlanx::fuzz
