#include "shell/host/console_platform.h"

#include <cstdio>

namespace vorlanx {

ConsolePlatform::ConsolePlatform(PlatformSettings settings, bool run)
    : HostPlatform(settings.drive_c), settings_(std::move(settings)), run_(run) {}

void ConsolePlatform::MessageBox(Window, const std::string& text, const std::string& title,
                                 unsigned) {
  std::string line = title + ": " + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool ConsolePlatform::WinExec(const std::string&, int) {
  if (!run_) return true;
  started_ = false;
  MessageBox(0, "No DOS runner is available yet: the batch was written but not started",
             "ERROR", MB_OK | MB_ICONHAND);
  return false;
}

int ConsolePlatform::WaitForBatch() { return -1; }

}  // namespace vorlanx
