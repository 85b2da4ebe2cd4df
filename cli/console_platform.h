// The platform of the command-line front end: messages become lines on
// standard error, the batch is started in DOSBox (or not at all with
// --no-run), and there is no window.
#pragma once

#include <string>

#include "host/host_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

class ConsolePlatform : public HostPlatform {
 public:
  ConsolePlatform(PlatformSettings settings, bool run);

  // "TITLE: TEXT" on standard error, line breaks as spaces; never waits.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override;
  void SetCaption(const std::string&) override {}
  BatchStart StartBatch() override;

 private:
  PlatformSettings settings_;  // drive, DOS path and runner program
  bool run_;                   // false with --no-run: the batch is written, not started
};

}  // namespace vorlanx
