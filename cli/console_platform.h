// The platform of the command-line front end: messages become lines on
// standard error, each file's decision a line on standard output, the batch
// is started in DOSBox (or not at all with --no-run), and there is no
// window.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/decisions.h"
#include "host/drop_report.h"
#include "host/host_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

// Whether the wait shows how far the batch is on a line of standard error
// that it rewrites: only on a terminal, and not on a dumb one (TERM unset
// or "dumb"), which cannot go back to the line's start.
bool ProgressOnTerminal();

class ConsolePlatform : public HostPlatform {
 public:
  ConsolePlatform(PlatformSettings settings, bool run, bool follow, bool quiet);

  // "TITLE: TEXT" on standard error, line breaks as spaces; never waits. A
  // fatal message is left out: the "Error" line after it says the same.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override;
  void SetCaption(const std::string&) override {}
  // The decision's line on standard output (not with --quiet).
  void ReportDecision(const FileDecision& decision) override;
  BatchStart StartBatch() override;

  // While a drop's files are handled: when standard output and standard
  // error are both a terminal (and not --quiet), the error a file is
  // skipped for is said in its skip line only, not again as an "ERROR:"
  // line. Ending the hold says what is still held.
  void HoldFileMessages(bool hold);
  // What would stop a start of the batch written (HostPlatform's check,
  // with the runner of platform.ini).
  std::vector<std::string> WhatWouldStopTheBatch() {
    return HostPlatform::WhatWouldStopTheBatch(settings_.runner_program);
  }

  // Waits for a started batch to end, showing on standard error how far it
  // is when `progress`; its exit status, or -1 (killed, or none started).
  // A batch that makes no progress for the stall of platform.ini is ended.
  int WaitForBatch(bool progress);
  // After WaitForBatch: the original of the archive at which the batch was
  // ended for making no progress; "" when it was not.
  const std::string& StalledArchive() const { return stalled_archive_; }
  // The stall of platform.ini, in seconds.
  long StallSeconds() const { return settings_.stall_seconds; }
  bool ChecksConversions() override { return settings_.verify; }

  // How many files of the drop each decision took, by decision.
  using DecisionCounts = std::array<std::size_t, std::size(kDecisionNames)>;
  const DecisionCounts& Counts() const { return counts_; }
  // The drive as it was when the batch was about to start.
  const DriveBefore& Before() const { return before_; }

 private:
  PlatformSettings settings_;           // drive, DOS path and runner program
  bool run_;                            // false with --no-run: the batch is written, not started
  bool follow_;                         // --wait: the batch is followed, its archives kept
  bool quiet_;                          // no decision lines
  DecisionCounts counts_{};             // files of the drop, by decision
  std::vector<FileDecision> archives_;  // the decisions to convert, kept to follow the batch
  DriveBefore before_;                  // the drive before the batch
  std::string stalled_archive_;         // see StalledArchive()
  bool merge_skips_;                    // a skip's error said in its line (see HoldFileMessages)
  bool holding_ = false;                // HoldFileMessages(true) is in force
  std::vector<std::string> held_;       // "ERROR" texts held for the next decision's line
};

}  // namespace vorlanx
