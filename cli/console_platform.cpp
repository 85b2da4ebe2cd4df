#include "cli/console_platform.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/decisions.h"
#include "host/dosbox.h"

namespace vorlanx {

namespace {

// How often the progress line is brought up to date.
constexpr std::chrono::milliseconds kProgressEvery{250};

}  // namespace

ConsolePlatform::ConsolePlatform(PlatformSettings settings, bool run, bool quiet)
    : HostPlatform(settings.drive_c), settings_(std::move(settings)), run_(run), quiet_(quiet) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
}

void ConsolePlatform::ShowMessage(const std::string& title, const std::string& text, Severity) {
  if (title == "Aborting Vorlanx") return;
  std::string line = title + ": " + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void ConsolePlatform::ReportDecision(const FileDecision& decision) {
  decisions_.push_back(decision);
  if (decision.decision == Decision::kConvert) archives_.push_back(decision);
  if (!quiet_) {
    std::string line = DecisionLine(decision);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

BatchStart ConsolePlatform::StartBatch() {
  if (!run_) return {BatchStart::Outcome::kNotStarted, {}};
  std::fflush(stdout);
  before_ = LookBeforeTheBatch(FileSystem(), archives_);
  const std::string tools = DosToolsDir();
  if (tools.empty()) {
    start_refused_ = true;
    return {BatchStart::Outcome::kFailed,
            "The batch was not started: MOVE.COM, which it needs, is not installed"};
  }
  const RunnerSettings runner{settings_.runner_program, FileSystem().DriveDir(), settings_.dos_path,
                              tools, ""};
  const DosboxStart started = StartDosbox(runner, LockDescriptor());
  if (started.pid < 0) {
    start_refused_ = started.refused;
    return {BatchStart::Outcome::kFailed, started.error};
  }
  // DOSBox holds the lock from here until it ends.
  child_ = started.pid;
  UnlockBatch();
  return {BatchStart::Outcome::kStarted, {}};
}

int ConsolePlatform::WaitForBatch(bool progress) {
  if (child_ < 0) return -1;
  int status = -1;
  if (!progress) {
    status = WaitBatch(child_);
  } else {
    const auto start = std::chrono::steady_clock::now();
    while (!BatchEnded(child_, &status)) {
      const long seconds = static_cast<long>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
              .count());
      const std::string line = ProgressLine(ArchiveInProgress(FileSystem()), archives_, seconds);
      // Back to the line's start, the line, and the rest of it cleared.
      std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
      std::fflush(stderr);
      std::this_thread::sleep_for(kProgressEvery);
    }
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
  }
  child_ = -1;
  return status;
}

}  // namespace vorlanx
