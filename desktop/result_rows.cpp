/*
 * Puts what became of dropped files into words, outcomes and rows that do not depend on a window
 * system. During a drop, FileRows gathers the messages about the file in hand, and its decision is
 * turned into a ResultRow and pushed to DropFeed. The feed is the meeting point of two threads:
 * the worker pushes, the window takes, and a mutex guards the rows between them. Once the batch
 * has ended, each archive's result is worded again with a new outcome, and the line builders sum
 * up the drop or the batch.
 */
#include "desktop/result_rows.h"

#include <algorithm>
#include <iterator>

#include "core/decisions.h"

namespace vorlanx {
namespace {

// Each outcome's look. One row an outcome, in the order of the Outcome
// enum: the outcome, its colour (0xRRGGBB), its word.
constexpr OutcomeLook kLooks[] = {
    {Outcome::kGoes, 0x2a6fdb, "in the batch"},    {Outcome::kSkipped, 0x8c8c8c, "skipped"},
    {Outcome::kConverted, 0x2e9e44, "converted"},  {Outcome::kError, 0xd33c2f, "moved to ERROR"},
    {Outcome::kVirus, 0x9c1f8c, "moved to VIRUS"}, {Outcome::kHeld, 0xe08a00, "held"},
    {Outcome::kUntouched, 0xb0b0b0, "untouched"},  {Outcome::kGone, 0x7a0000, "gone"},
};

// LookOf finds an outcome's row by its number.
constexpr bool LooksInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kLooks); ++i) {
    if (static_cast<std::size_t>(kLooks[i].outcome) != i) return false;
  }
  // The loop alone would accept a table that is too short; comparing the size as well makes a new
  // outcome without a look fail to compile.
  return std::size(kLooks) == kOutcomes;
}
static_assert(LooksInEnumOrder(), "one look per outcome, in the order of the outcomes");

}  // namespace

const OutcomeLook& LookOf(Outcome outcome) {
  // There is no range check, so the outcome must be one of the enum's values. The reference is to
  // a constant table and stays valid.
  return kLooks[static_cast<std::size_t>(outcome)];
}

ResultRow DecisionRow(const std::string& file, const FileDecision& d,
                      const std::vector<std::string>& messages, unsigned batch) {
  // The row starts as skipped with batch 0, and only kConvert changes that. Batch and archive
  // number together later find the row again when the batch's results arrive.
  ResultRow row{file, d.kind, {}, Outcome::kSkipped};
  if (d.decision == Decision::kConvert) {
    row.outcome = Outcome::kGoes;
    row.what = "goes into the batch: to " + d.target + ", as " + d.new_archive;
    row.batch = batch;
    row.archive = d.archive;
    row.target = d.target;
    return row;
  }
  row.what = "skipped: ";
  // What was said about the file takes the place of the hint and of `why`: messages "a" and "b"
  // give "skipped: a; b". With no messages, hint "h" and why "w" give "skipped: h (w)".
  if (messages.empty()) {
    row.what += NameOf(d.decision).hint;
    if (!d.why.empty()) ((row.what += " (") += d.why) += ')';
  } else {
    for (std::size_t i = 0; i < messages.size(); ++i) (row.what += i ? "; " : "") += messages[i];
  }
  return row;
}

std::pair<std::string, Outcome> EndWords(const ArchiveResult& r, const std::string& target) {
  std::pair<std::string, Outcome> end;
  // There is no default case: a new ArchiveEnd needs its own, or its row gets an empty text and
  // the outcome numbered 0, kGoes.
  switch (r.end) {
    case ArchiveEnd::kConverted:
      end = {"converted to " + target + ": " + r.where +
                 (r.check.empty() ? std::string() : " (" + r.check + ")"),
             Outcome::kConverted};
      break;
    case ArchiveEnd::kError:
      // A failed check says why; another failed step is in the log.
      end = {"moved to " + r.where + ": " +
                 (r.check.empty() ? std::string("a step of its conversion failed, see the log")
                                  : r.check),
             Outcome::kError};
      break;
    case ArchiveEnd::kVirus:
      end = {"moved to " + r.where + ": the virus scanner found something", Outcome::kVirus};
      break;
    case ArchiveEnd::kHeld:
      end = {"held aside as " + r.where +
                 ": the batch stopped in between; move it back before the next drop",
             Outcome::kHeld};
      break;
    case ArchiveEnd::kUntouched:
      end = {"untouched: the batch did not get to it", Outcome::kUntouched};
      break;
    case ArchiveEnd::kGone:
      end = {"gone: neither it nor its new archive is anywhere", Outcome::kGone};
      break;
  }
  // Added whatever the end was, so that files left in the holding folder are named even for a
  // converted archive.
  if (!r.others.empty()) {
    end.first += "; left in its holding folder, no original: ";
    for (std::size_t i = 0; i < r.others.size(); ++i) (end.first += i ? ", " : "") += r.others[i];
  }
  return end;
}

std::string DropStartLine(std::size_t files) {
  std::string line = "Looking at " + std::to_string(files);
  line += files == 1 ? " dropped file" : " dropped files";
  return line;
}

// The differences are unsigned, so `goes` must not exceed `done`. With done 3, total 5 and goes 2
// the line reads "3 of 5 dropped files looked at: 2 go into the batch, 1 skipped; 2 not looked
// at".
std::string DropEndLine(std::size_t done, std::size_t total, std::size_t goes) {
  std::string line = std::to_string(done);
  line += " of " + std::to_string(total);
  line += " dropped files looked at: " + std::to_string(goes);
  line += " go into the batch, " + std::to_string(done - goes);
  line += " skipped";
  if (done < total) line += "; " + std::to_string(total - done) + " not looked at";
  return line;
}

std::string BatchEndLine(const std::vector<ArchiveResult>& results, int status) {
  std::string line = "The batch has ended: " + EndResultSummary(results);
  // A status of 0 adds nothing; one below 0 is no exit status, so its number is not shown.
  if (status < 0) {
    line += "; DOSBox was stopped before the batch had ended";
  } else if (status != 0) {
    line += "; DOSBox ended with exit status " + std::to_string(status);
  }
  return line;
}

// Every end other than kConverted counts as not converted: of three results with one held, "2 of 3
// archives converted, 1 not converted".
std::string BatchEndCounts(const std::vector<ArchiveResult>& results) {
  const auto converted = static_cast<std::size_t>(
      std::count_if(results.begin(), results.end(),
                    [](const ArchiveResult& r) { return r.end == ArchiveEnd::kConverted; }));
  std::string counts = std::to_string(converted);
  counts += " of " + std::to_string(results.size());
  counts += " archives converted, " + std::to_string(results.size() - converted);
  counts += " not converted";
  return counts;
}

// A row about a folder is shown but must not move the count, or the progress would run ahead of
// the files. The count is atomic because Done() reads it without the lock.
void DropFeed::Push(ResultRow row, bool handled) {
  const std::lock_guard<std::mutex> hold(mutex_);
  rows_.push_back(std::move(row));
  if (handled) ++done_;
}

std::vector<ResultRow> DropFeed::Take() {
  std::vector<ResultRow> rows;
  const std::lock_guard<std::mutex> hold(mutex_);
  // The swap empties the feed and keeps the lock short, so the worker does not wait while the
  // window shows the rows.
  rows.swap(rows_);
  return rows;
}

// Rows not yet taken are dropped, so take them first if they are still to be shown. `batch` is
// left as it is; the caller sets it.
void DropFeed::Reset(std::size_t files) {
  const std::lock_guard<std::mutex> hold(mutex_);
  rows_.clear();
  done_ = 0;
  total = files;
}

bool FileRows::TakesMessage(const std::string& text, Severity severity) {
  // Only the message directly after a fatal one can be its repeat, which is why the flag is
  // updated on every call, before any return. Fatal, error, error while a file is in hand gives
  // box, box, row.
  const bool repeats_fatal = after_fatal_ && severity == Severity::kError;
  after_fatal_ = severity == Severity::kFatal;
  if (!in_file_ || severity == Severity::kFatal || repeats_fatal) return false;
  file_messages_.push_back(text);
  return true;
}

void FileRows::Begins(const std::string& dropped) {
  in_file_ = true;
  file_ = dropped;
  file_messages_.clear();
}

void FileRows::Decided(const FileDecision& decision, DropFeed& feed) {
  in_file_ = false;
  // The first decision under a new batch number discards archives kept from an earlier drop, so
  // one list never mixes two batches.
  if (archives_batch_ != feed.batch) {
    archives_.clear();
    archives_batch_ = feed.batch;
  }
  if (decision.decision == Decision::kConvert) archives_.push_back(decision);
  // The row needs the messages, so they are cleared only after it has been built.
  feed.Push(DecisionRow(file_, decision, file_messages_, feed.batch));
  file_messages_.clear();
}

// The kept archives are gone after this call whether or not the number matches, so a second call
// for the same batch returns none.
std::vector<FileDecision> FileRows::TakeArchives(unsigned batch) {
  std::vector<FileDecision> archives;
  if (archives_batch_ == batch) archives.swap(archives_);
  archives_.clear();
  return archives;
}

}  // namespace vorlanx
