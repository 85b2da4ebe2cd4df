// The platform of the command-line front end: message boxes become lines on
// standard error, the batch is started by the DOS runner (or not at all
// with --no-run), and there is no window.
#pragma once

#include <string>

#include "shell/host/host_platform.h"
#include "shell/host/platform_settings.h"

namespace vorlanx {

class ConsolePlatform : public HostPlatform {
 public:
  ConsolePlatform(PlatformSettings settings, bool run);

  // "TITLE: TEXT" on standard error, line breaks as spaces; never waits.
  void MessageBox(Window owner, const std::string& text, const std::string& title,
                  unsigned style) override;
  bool WinExec(const std::string& program, int show) override;
  void DragAcceptFiles(Window, bool) override {}
  void SetWindowText(Window, const std::string&) override {}
  void InvalidateRect(Window) override {}
  bool GetOpenFileName(Window, std::string&) override { return false; }

  // True once a batch was started.
  bool Started() const { return started_; }
  // Waits for a started batch to end; its exit status, or -1.
  int WaitForBatch();

 private:
  PlatformSettings settings_;  // drive, DOS path and runner program
  bool run_;                   // false with --no-run: the batch is written, not started
  bool started_ = false;       // a batch was started
  int child_ = -1;             // process id of the started runner, or -1
};

}  // namespace vorlanx
