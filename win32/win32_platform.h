// The platform of the window program on Win32: the window platform's calls
// reach the Win32 window, and a running batch is looked at from a timer of
// the window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/window_platform.h"
#include "host/platform_settings.h"
#include "win32/win32_window.h"

namespace vorlanx {

class Win32Platform : public WindowPlatform {
 public:
  // Made on the window's thread.
  explicit Win32Platform(PlatformSettings settings);

  Win32Window& Window() { return window_; }

 protected:
  void Box(const std::string& title, const std::string& text, Severity severity) override;
  void Caption(const std::string& caption) override;
  DropFeed& Feed() override { return window_.Feed(); }
  void TakeFeed() override { window_.TakeFeed(); }
  void BatchLine(const std::string& text) override;
  void BatchEnd(unsigned batch, const DriveBefore& before,
                const std::vector<ArchiveResult>& results) override;
  void OnWindowThread(std::function<void()> f) override;
  void StartLooking() override;
  void StopLooking() override;

 private:
  Win32Window window_;  // the main window, its boxes and dialog
};

}  // namespace vorlanx
