// The platform of the desktop program: messages in boxes and the caption
// in the window on Qt, the batch started in DOSBox, drive C: and the rest as
// every front end on this host has them.
#pragma once

#include <string>

#include "desktop/qt_window.h"
#include "host/host_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

class DesktopPlatform : public HostPlatform {
 public:
  explicit DesktopPlatform(PlatformSettings settings);

  QtWindow& Window() { return window_; }

  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override {
    window_.ShowMessage(title, text, severity);
  }
  void SetCaption(const std::string& caption) override { window_.SetCaption(caption); }
  BatchStart StartBatch() override { return StartBatchInDosbox(settings_.runner_program); }

 private:
  PlatformSettings settings_;  // drive, DOS path and runner program
  QtWindow window_;            // the main window, its boxes and dialog
};

}  // namespace vorlanx
