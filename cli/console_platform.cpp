#include "cli/console_platform.h"

#include <cstdio>

#include "host/dosbox.h"

namespace vorlanx {

ConsolePlatform::ConsolePlatform(PlatformSettings settings, bool run)
    : HostPlatform(settings.drive_c), settings_(std::move(settings)), run_(run) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
}

void ConsolePlatform::ShowMessage(const std::string& title, const std::string& text, Severity) {
  std::string line = title + ": " + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

BatchStart ConsolePlatform::StartBatch() {
  if (!run_) return {BatchStart::Outcome::kNotStarted, {}};
  return StartBatchInDosbox(settings_.runner_program);
}

}  // namespace vorlanx
