/*
 * Turns the shell's batch start into a launch of the DOS runner, and its message boxes into lines
 * on standard error. A successful start keeps the runner's process id, which the later wait uses
 * up; a failed one reports its reason and leaves no child to wait for.
 */
#include "shell/host/console_platform.h"

#include <cstdio>

#include "shell/host/runner.h"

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
  // With --no-run this reports success but leaves started_ false, so a caller must ask Started()
  // to learn whether a batch is running.
  if (!run_) return true;
  const std::string tools = DosToolsDir();
  if (tools.empty()) {
    MessageBox(0, "The batch was not started: MOVE.COM, which it needs, is not installed", "ERROR",
               MB_OK | MB_ICONHAND);
    return false;
  }
  const RunnerSettings runner{settings_.runner_program, FileSystem().DriveDir(), settings_.dos_path,
                              tools, ""};
  const StartResult started = StartBatch(runner, LockDescriptor());
  if (started.pid < 0) {
    MessageBox(0, started.error, "ERROR", MB_OK | MB_ICONHAND);
    return false;
  }
  // DOSBox holds the lock from here until it ends.
  child_ = started.pid;
  started_ = true;
  UnlockBatch();
  return true;
}

int ConsolePlatform::WaitForBatch() {
  if (child_ < 0) return -1;
  const int status = WaitBatch(child_);
  // Forgetting the id makes a second call return -1 instead of waiting again for a process already
  // waited for.
  child_ = -1;
  return status;
}

}  // namespace vorlanx
