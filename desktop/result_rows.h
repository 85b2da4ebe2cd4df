// What a window shows of its drops, free of any window system, so that
// every window (Qt's, Win32's) tells the same: a row per dropped file with
// its kind and what became of it, each outcome's colour and word, the rows
// a drop's worker hands the window's thread, the lines under the rows, and
// which messages of a drop become a file's row rather than a box.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/drop_report.h"
#include "platform/platform.h"

namespace vorlanx {

// What a row says became of its file, each shown in a colour of its own.
enum class Outcome {
  kGoes,       // it went into the batch, which has not ended yet
  kSkipped,    // the drop left it out
  kConverted,  // the batch converted it
  kError,      // the batch moved it into \VORLANX\ERROR
  kVirus,      // the batch moved it into \VORLANX\VIRUS
  kHeld,       // the batch stopped while it was held aside
  kUntouched,  // the batch never got to it
  kGone,       // neither it nor its new archive is anywhere
};

// How an outcome looks: its mark's colour and the word a screen reader or
// a colour-blind user gets in the row's tooltip.
struct OutcomeLook {
  Outcome outcome;
  std::uint32_t rgb;  // 0xRRGGBB
  const char* word;
};
const OutcomeLook& LookOf(Outcome outcome);
// The number of outcomes: Outcome(0) to Outcome(kOutcomes - 1).
inline constexpr std::size_t kOutcomes = static_cast<std::size_t>(Outcome::kGone) + 1;

// One row of the view.
struct ResultRow {
  std::string file;         // the path as dropped (a host path), or the URL that was dropped
  std::string kind;         // the archiver's word ("PKZIP2"); "" when none was found
  std::string what;         // what became of it, in words
  Outcome outcome;          // the same, for its colour
  unsigned batch = 0;       // the drop's batch it went into (1, 2, ...); 0 when skipped
  unsigned archive = 0;     // its archive number in that batch
  std::string target = {};  // the kind the batch converts it to ("ARJ")
  bool operator==(const ResultRow&) const = default;
};

// The row of a dropped file: its decision in words; for a skipped file the
// reason is what the drop said about the file (`messages`), else the
// decision's own hint.
ResultRow DecisionRow(const std::string& file, const FileDecision& d,
                      const std::vector<std::string>& messages, unsigned batch);

// What the batch did with an archive, in words, and the outcome.
std::pair<std::string, Outcome> EndWords(const ArchiveResult& r, const std::string& target);

// The line under the rows while a drop of `files` files is looked at, and
// once the drops have ended: `done` of `total` files looked at, `goes` of
// them into the batch.
std::string DropStartLine(std::size_t files);
std::string DropEndLine(std::size_t done, std::size_t total, std::size_t goes);
// The line under the rows once a batch has ended with DOSBox's `status`
// (-1: stopped), and the counts the caption then shows.
std::string BatchEndLine(const std::vector<ArchiveResult>& results, int status);
std::string BatchEndCounts(const std::vector<ArchiveResult>& results);

// What the drop's worker thread hands the window: the rows of the files it
// has handled, which the window takes a few times a second.
class DropFeed {
 public:
  // The drop's batch number (1, 2, ...); set on the window's thread before
  // the worker starts, read by the worker.
  unsigned batch = 0;
  // Its number of files: its paths at first, the files under its folders
  // once the worker has found them.
  std::atomic<std::size_t> total{0};

  // From the worker: the row of one more file handled, or (not `handled`)
  // a row about the drop's folders.
  void Push(ResultRow row, bool handled = true);
  // On the window's thread: the rows not yet taken, and how many files
  // have been handled.
  std::vector<ResultRow> Take();
  std::size_t Done() const { return done_; }
  void Reset(std::size_t files);

 private:
  std::mutex mutex_;
  std::vector<ResultRow> rows_;       // pushed, not yet taken
  std::atomic<std::size_t> done_{0};  // files handled
};

// The dropped file in hand, on the drop's thread: while it is handled
// (from its beginning to its decision) a message that does not stop the
// drop becomes the reason in its row; a fatal message and the error that
// repeats it are boxes. Its decision becomes a row of `feed`, and the
// archives of the feed's batch are kept for the batch's start.
class FileRows {
 public:
  // True when the message goes into the row of the file in hand, false
  // when the window shows it as a box.
  bool TakesMessage(const std::string& text, Severity severity);
  void Begins(const std::string& dropped);
  void Decided(const FileDecision& decision, DropFeed& feed);
  // The archives that went into the batch of `batch`, handed over; none
  // when they are of another batch.
  std::vector<FileDecision> TakeArchives(unsigned batch);

 private:
  bool in_file_ = false;                    // between its DOS path and its decision
  bool after_fatal_ = false;                // the last message was fatal
  std::string file_;                        // its path as dropped
  std::vector<std::string> file_messages_;  // what the drop said about it
  std::vector<FileDecision> archives_;      // the drop's archives so far
  unsigned archives_batch_ = 0;             // the window's number of their drop
};

}  // namespace vorlanx
