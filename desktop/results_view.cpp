/*
 * Shows the rows of dropped files and rewrites them when their batch ends. AddRows makes a tree
 * item per row and remembers those that went into a batch under their batch and archive number;
 * SetEnd finds them by that key and replaces their text and mark. The remembered pointers are to
 * items the tree owns, so the tree and the map have to be emptied together. A stack of two pages
 * switches between the hint and the rows.
 */
#include "desktop/results_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <vector>

namespace vorlanx {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// A round mark in the outcome's colour, the row's icon.
QIcon MakeMark(Outcome outcome) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter paint(&pixmap);
  paint.setRenderHint(QPainter::Antialiasing);
  paint.setPen(Qt::NoPen);
  // QColor ignores the alpha bits of a QRgb, so a plain 0xRRGGBB value still paints opaque.
  paint.setBrush(QColor(QRgb(LookOf(outcome).rgb)));
  paint.drawEllipse(1, 1, 10, 10);
  return QIcon(pixmap);
}

// The marks, each drawn once: a drop may have thousands of rows.
const QIcon& Mark(Outcome outcome) {
  // Filled on the first call rather than at program start, because a QPixmap needs the application
  // object to exist. The order is that of the enum, so an outcome's number is its index.
  static const std::vector<QIcon> marks = [] {
    std::vector<QIcon> all;
    for (std::size_t i = 0; i < kOutcomes; ++i) all.push_back(MakeMark(static_cast<Outcome>(i)));
    return all;
  }();
  return marks[static_cast<std::size_t>(outcome)];
}

// The columns.
enum Column { kFileColumn, kKindColumn, kWhatColumn };

// Serves new rows and ended ones alike, so text, mark, stored outcome and tooltips always change
// together. The file and kind texts are not touched.
void Fill(QTreeWidgetItem& item, const std::string& what, Outcome outcome) {
  item.setText(kWhatColumn, Text(what));
  item.setIcon(kFileColumn, Mark(outcome));
  item.setData(kFileColumn, Qt::UserRole, static_cast<int>(outcome));
  const QString tip = QString(LookOf(outcome).word) + ": " + Text(what);
  for (int c = kFileColumn; c <= kWhatColumn; ++c) item.setToolTip(c, tip);
}

}  // namespace

ResultsView::ResultsView(QWidget* parent)
    : QWidget(parent),
      pages_(new QStackedWidget(this)),
      rows_(new QTreeWidget(this)),
      progress_(new QProgressBar(this)),
      drop_line_(new QLabel(this)),
      batch_line_(new QLabel(this)) {
  auto* hint = new QLabel("Drop DOS archives here", this);
  hint->setAlignment(Qt::AlignCenter);
  QFont large = hint->font();
  large.setPointSizeF(large.pointSizeF() * 1.4);
  hint->setFont(large);
  QPalette grey = hint->palette();
  grey.setColor(QPalette::WindowText, QColor(0x70, 0x70, 0x70));
  hint->setPalette(grey);
  // The order of adding fixes the page numbers: the hint is 0 and the rows are 1, which AddRows,
  // Clear and ShowsHint rely on.
  pages_->addWidget(hint);

  rows_->setColumnCount(3);
  rows_->setHeaderLabels({"File", "Kind", "What became of it"});
  rows_->setRootIsDecorated(false);
  rows_->setUniformRowHeights(true);  // thousands of rows stay quick
  rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cutting long paths in the middle keeps both their start and the file name readable.
  rows_->setTextElideMode(Qt::ElideMiddle);
  rows_->header()->setStretchLastSection(true);
  rows_->setColumnWidth(kFileColumn, 260);
  rows_->setColumnWidth(kKindColumn, 70);
  pages_->addWidget(rows_);

  progress_->setVisible(false);
  progress_->setFormat("%v of %m files");
  for (QLabel* line : {drop_line_, batch_line_}) {
    // Without this, QLabel could take text that looks like markup for rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(pages_, 1);
  layout->addWidget(progress_);
  layout->addWidget(drop_line_);
  layout->addWidget(batch_line_);
}

void ResultsView::AddRows(const std::vector<ResultRow>& rows) {
  // Returning here keeps the hint up when there is nothing to add, and items.back() below needs at
  // least one item.
  if (rows.empty()) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const ResultRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    item->setText(kFileColumn, Text(row.file));
    item->setText(kKindColumn, Text(row.kind));
    Fill(*item, row.what, row.outcome);
    // Batch 0 marks a skipped file, which gets no result later and so is not remembered.
    if (row.batch != 0) archives_[{row.batch, row.archive}] = {item, row.target};
    items << item;
  }
  // The items have no parent until this call, which hands them to the tree in one go instead of
  // one insertion per row.
  rows_->addTopLevelItems(items);
  rows_->scrollToItem(items.back());
  pages_->setCurrentIndex(1);
}

void ResultsView::SetEnd(unsigned batch, const DriveBefore& before,
                         const std::vector<ArchiveResult>& results) {
  // Result i belongs to archive i of `before`; the loop ends with the shorter list. For batch 2
  // and archive number 5, the row is looked up as {2, 5}.
  for (std::size_t i = 0; i < results.size() && i < before.archives.size(); ++i) {
    const auto it = archives_.find({batch, before.archives[i].archive.archive});
    if (it == archives_.end()) continue;
    const auto [what, outcome] = EndWords(results[i], it->second.target);
    Fill(*it->second.item, what, outcome);
    // A row takes its end once: a later call for the same batch no longer finds it.
    archives_.erase(it);
  }
}

void ResultsView::Clear() {
  rows_->clear();
  // Clearing the tree has deleted the items, so the pointers kept here must go too, or SetEnd
  // would write to freed rows.
  archives_.clear();
  drop_line_->clear();
  batch_line_->clear();
  pages_->setCurrentIndex(0);
}

void ResultsView::SetDropProgress(std::size_t done, std::size_t total) {
  progress_->setVisible(total > 0);
  // A range of 0 to 0 would turn the bar into a busy indicator, so it is only hidden.
  if (total == 0) return;
  // The range comes first because QProgressBar ignores a value outside its current range.
  progress_->setRange(0, static_cast<int>(total));
  progress_->setValue(static_cast<int>(done));
}

void ResultsView::SetDropLine(const std::string& text) {
  drop_line_->setText(Text(text));
}

void ResultsView::SetBatchLine(const std::string& text) {
  batch_line_->setText(Text(text));
}

}  // namespace vorlanx
