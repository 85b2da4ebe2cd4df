// The window's client area: before the first drop a hint to drop archives
// here, then one row per dropped file (its path, its kind and what became
// of it, with a colour per outcome), a progress bar while a drop is being
// handled and a line that says how far the batch is and, at its end, what
// it did. Rows stay until the user clears them.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWidget>
#include <map>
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

class ResultsView : public QWidget {
 public:
  explicit ResultsView(QWidget* parent = nullptr);

  void AddRows(const std::vector<ResultRow>& rows);
  // The rows of `batch`'s archives take what became of them (`results`,
  // one for each archive of `before`); a row the user has cleared
  // meanwhile is left out.
  void SetEnd(unsigned batch, const DriveBefore& before, const std::vector<ArchiveResult>& results);
  // Removes every row; the hint shows again.
  void Clear();

  // The progress bar of a drop of `total` files, `done` of them handled;
  // hidden with total 0.
  void SetDropProgress(std::size_t done, std::size_t total);
  // The lines under the rows: what the last drop decided, and how far its
  // batch is or, at its end, what it did.
  void SetDropLine(const std::string& text);
  void SetBatchLine(const std::string& text);

  // What the view shows, for the tests and the screenshot.
  QTreeWidget& Rows() { return *rows_; }
  QLabel& DropLine() { return *drop_line_; }
  QLabel& BatchLine() { return *batch_line_; }
  QProgressBar& Progress() { return *progress_; }
  bool ShowsHint() const { return pages_->currentIndex() == 0; }

 private:
  QStackedWidget* pages_;   // the hint, or the rows
  QTreeWidget* rows_;       // a row per dropped file
  QProgressBar* progress_;  // the drop's progress
  QLabel* drop_line_;       // what the last drop decided
  QLabel* batch_line_;      // how far its batch is, or what it did
  // The row of each archive that went into a batch, by batch and archive
  // number; with the target the batch converts it to.
  struct Archive {
    QTreeWidgetItem* item;
    std::string target;
  };
  std::map<std::pair<unsigned, unsigned>, Archive> archives_;
};

}  // namespace vorlanx
