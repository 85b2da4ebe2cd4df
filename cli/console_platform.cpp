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
  const std::string tools = DosToolsDir();
  if (tools.empty()) {
    return {BatchStart::Outcome::kFailed,
            "The batch was not started: MOVE.COM, which it needs, is not installed"};
  }
  const RunnerSettings runner{settings_.runner_program, FileSystem().DriveDir(), settings_.dos_path,
                              tools, ""};
  const DosboxStart started = StartDosbox(runner, LockDescriptor());
  if (started.pid < 0) return {BatchStart::Outcome::kFailed, started.error};
  // DOSBox holds the lock from here until it ends.
  child_ = started.pid;
  UnlockBatch();
  return {BatchStart::Outcome::kStarted, {}};
}

int ConsolePlatform::WaitForBatch() {
  if (child_ < 0) return -1;
  const int status = WaitBatch(child_);
  child_ = -1;
  return status;
}

}  // namespace vorlanx
