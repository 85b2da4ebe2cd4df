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
#include <vector>

#include "desktop/result_rows.h"
#include "host/drop_report.h"

namespace vorlanx {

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
