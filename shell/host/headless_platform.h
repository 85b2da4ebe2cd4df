// A platform without a window, for programs that drive the system directly
// (the fuzz targets, the benchmarks): drive C: in a fresh temporary
// directory, removed when the platform goes; message boxes counted; program
// starts and the other window calls do nothing.
#pragma once

#include <cstddef>
#include <string>

#include "shell/host/host_platform.h"

namespace vorlanx {

// Makes a fresh temporary directory named after `prefix`; aborts when none
// can be made.
std::string MakeTemporaryDirectory(const std::string& prefix);

class HeadlessPlatform : public HostPlatform {
 public:
  explicit HeadlessPlatform(const std::string& prefix);
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // Host path of a name under drive C: ("F.EXE", "CFG/VORLANX.CFG").
  std::string Host(const std::string& relative) const;

  void MessageBox(Window, const std::string&, const std::string&, unsigned) override {
    ++box_count;
  }
  bool WinExec(const std::string&, int) override { return true; }
  void DragAcceptFiles(Window, bool) override {}
  void SetWindowText(Window, const std::string&) override {}
  void InvalidateRect(Window) override {}
  bool GetOpenFileName(Window, std::string&) override { return false; }

  std::size_t box_count = 0;  // message boxes shown so far
};

}  // namespace vorlanx
