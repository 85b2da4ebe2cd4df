#include "cli/console_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/decisions.h"
#include "host/dosbox.h"
#include "host/os.h"

namespace vorlanx {

namespace {

// How often the progress line is brought up to date.
constexpr std::chrono::milliseconds kProgressEvery{250};

constexpr char kErrorTitle[] = "ERROR";

void PrintMessage(const std::string& title, const std::string& text) {
  std::string line = title + ": " + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

bool ProgressOnTerminal() {
  return os::ProgressOnTerminal(2);
}

ConsolePlatform::ConsolePlatform(PlatformSettings settings, bool run, bool follow, bool quiet)
    : HostPlatform(settings.drive_c),
      settings_(std::move(settings)),
      run_(run),
      follow_(follow),
      quiet_(quiet),
      merge_skips_(!quiet && os::IsTerminal(1) && os::IsTerminal(2)) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
}

void ConsolePlatform::ShowMessage(const std::string& title, const std::string& text,
                                  Severity severity) {
  if (severity == Severity::kFatal) return;
  if (holding_ && merge_skips_ && title == kErrorTitle && severity == Severity::kError) {
    held_.push_back(text);
    return;
  }
  PrintMessage(title, text);
}

void ConsolePlatform::HoldFileMessages(bool hold) {
  holding_ = hold;
  if (hold) return;
  std::fflush(stdout);
  for (const std::string& text : held_) PrintMessage(kErrorTitle, text);
  held_.clear();
}

void ConsolePlatform::ReportDecision(const FileDecision& decision) {
  ++counts_[static_cast<std::size_t>(decision.decision)];
  // Only a batch that is followed (--wait) to its end reads them: a drop
  // of many archives that is not keeps none.
  if (follow_ && decision.decision == Decision::kConvert) archives_.push_back(decision);
  if (quiet_) return;
  std::string line = DecisionLine(decision);
  // A held error that names the skipped file becomes its line's reason;
  // any other is said as it was.
  std::string reason;
  for (const std::string& text : held_) {
    const std::size_t at = text.find(decision.path);
    if (decision.decision == Decision::kConvert || !reason.empty() || at == std::string::npos) {
      PrintMessage(kErrorTitle, text);
      continue;
    }
    const std::size_t after = at + decision.path.size();
    reason = text.compare(after, 2, ": ") == 0 ? text.substr(after + 2) : text;
  }
  held_.clear();
  if (!reason.empty() && reason != decision.why) {
    line += decision.why.empty() ? ": " : "; ";
    line += reason;
  }
  line += '\n';
  std::fflush(stderr);
  std::fwrite(line.data(), 1, line.size(), stdout);
}

BatchStart ConsolePlatform::StartBatch() {
  if (!run_) return {BatchStart::Outcome::kNotStarted, {}};
  std::fflush(stdout);
  if (follow_) before_ = LookBeforeTheBatch(FileSystem(), archives_);
  return StartBatchInDosbox(settings_.runner_program);
}

int ConsolePlatform::WaitForBatch(bool progress) {
  const StallWatch watch{.limit = std::chrono::seconds(settings_.stall_seconds),
                         .mark = [this] { return ProgressMark(FileSystem(), archives_); }};
  std::function<void(long)> show;
  if (progress) {
    show = [this](long seconds) {
      const std::string line =
          ProgressLine(ArchiveInProgress(FileSystem(), archives_), archives_, seconds);
      // Back to the line's start, the line, and the rest of it cleared.
      std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
      std::fflush(stderr);
    };
  }
  bool stalled = false;
  const int status = HostPlatform::WaitForBatch(kProgressEvery, show, watch, &stalled);
  stalled_archive_.clear();
  if (stalled) {
    // The archive's folders stay after DOSBox was ended: the highest one
    // is the archive it hung at, known by its folders' number, which
    // passes over names in the way, not by its place in the batch.
    const unsigned at = ArchiveInProgress(FileSystem(), archives_);
    const auto it = std::find_if(archives_.begin(), archives_.end(),
                                 [at](const FileDecision& d) { return d.archive == at; });
    stalled_archive_ =
        at >= 1 && it != archives_.end() ? it->path : std::string("(before the first archive)");
  }
  if (progress) {
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
  }
  return status;
}

}  // namespace vorlanx
