// The platform of the desktop program on Qt: the window platform's calls
// reach the Qt window, a running batch is looked at from a Qt timer, and
// the end of a batch is told over D-Bus.
#pragma once

#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "desktop/qt_window.h"
#include "desktop/window_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

class DesktopPlatform : public WindowPlatform {
 public:
  // Made on the window's thread, once Qt's application is.
  explicit DesktopPlatform(PlatformSettings settings);

  QtWindow& Window() { return window_; }

 protected:
  void Box(const std::string& title, const std::string& text, Severity severity) override;
  void Caption(const std::string& caption) override;
  DropFeed& Feed() override { return window_.Feed(); }
  void TakeFeed() override { window_.TakeFeed(); }
  void BatchLine(const std::string& text) override;
  void BatchEnd(unsigned batch, const DriveBefore& before,
                const std::vector<ArchiveResult>& results) override;
  void OnWindowThread(std::function<void()> f) override;
  void StartLooking() override { watch_timer_.start(); }
  void StopLooking() override { watch_timer_.stop(); }
  void Notify(const std::string& title, const std::string& text) override;

 private:
  QtWindow window_;     // the main window, its boxes and dialog
  QTimer watch_timer_;  // looks at a running batch a few times a second
};

}  // namespace vorlanx
