#include "desktop/results_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <iterator>
#include <vector>

#include "core/decisions.h"

namespace vorlanx {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// Each outcome's colour and the word a screen reader or a colour-blind
// user gets in the row's tooltip. One row an outcome, in the order of the
// Outcome enum.
struct OutcomeLook {
  Outcome outcome;
  QRgb colour;
  const char* word;
};
constexpr OutcomeLook kLooks[] = {
    {Outcome::kGoes, 0xff2a6fdb, "in the batch"},
    {Outcome::kSkipped, 0xff8c8c8c, "skipped"},
    {Outcome::kConverted, 0xff2e9e44, "converted"},
    {Outcome::kError, 0xffd33c2f, "moved to ERROR"},
    {Outcome::kVirus, 0xff9c1f8c, "moved to VIRUS"},
    {Outcome::kHeld, 0xffe08a00, "held"},
    {Outcome::kUntouched, 0xffb0b0b0, "untouched"},
    {Outcome::kGone, 0xff7a0000, "gone"},
};

// LookOf and Mark find an outcome's row by its number.
constexpr bool LooksInEnumOrder() {
  for (std::size_t i = 0; i < std::size(kLooks); ++i) {
    if (static_cast<std::size_t>(kLooks[i].outcome) != i) return false;
  }
  return std::size(kLooks) == static_cast<std::size_t>(Outcome::kGone) + 1;
}
static_assert(LooksInEnumOrder(), "one look per outcome, in the order of the outcomes");

const OutcomeLook& LookOf(Outcome outcome) {
  return kLooks[static_cast<std::size_t>(outcome)];
}

// A round mark in the outcome's colour, the row's icon.
QIcon MakeMark(Outcome outcome) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter paint(&pixmap);
  paint.setRenderHint(QPainter::Antialiasing);
  paint.setPen(Qt::NoPen);
  paint.setBrush(QColor(LookOf(outcome).colour));
  paint.drawEllipse(1, 1, 10, 10);
  return QIcon(pixmap);
}

// The marks, each drawn once: a drop may have thousands of rows.
const QIcon& Mark(Outcome outcome) {
  static const std::vector<QIcon> marks = [] {
    std::vector<QIcon> all;
    for (const OutcomeLook& look : kLooks) all.push_back(MakeMark(look.outcome));
    return all;
  }();
  return marks[static_cast<std::size_t>(outcome)];
}

// The columns.
enum Column { kFileColumn, kKindColumn, kWhatColumn };

void Fill(QTreeWidgetItem& item, const std::string& what, Outcome outcome) {
  item.setText(kWhatColumn, Text(what));
  item.setIcon(kFileColumn, Mark(outcome));
  item.setData(kFileColumn, Qt::UserRole, static_cast<int>(outcome));
  const QString tip = QString(LookOf(outcome).word) + ": " + Text(what);
  for (int c = kFileColumn; c <= kWhatColumn; ++c) item.setToolTip(c, tip);
}

}  // namespace

ResultRow DecisionRow(const std::string& file, const FileDecision& d,
                      const std::vector<std::string>& messages, unsigned batch) {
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
  if (!r.others.empty()) {
    end.first += "; left in its holding folder, no original: ";
    for (std::size_t i = 0; i < r.others.size(); ++i) (end.first += i ? ", " : "") += r.others[i];
  }
  return end;
}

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
  pages_->addWidget(hint);

  rows_->setColumnCount(3);
  rows_->setHeaderLabels({"File", "Kind", "What became of it"});
  rows_->setRootIsDecorated(false);
  rows_->setUniformRowHeights(true);  // thousands of rows stay quick
  rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  rows_->setTextElideMode(Qt::ElideMiddle);
  rows_->header()->setStretchLastSection(true);
  rows_->setColumnWidth(kFileColumn, 260);
  rows_->setColumnWidth(kKindColumn, 70);
  pages_->addWidget(rows_);

  progress_->setVisible(false);
  progress_->setFormat("%v of %m files");
  for (QLabel* line : {drop_line_, batch_line_}) {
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
  if (rows.empty()) return;
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const ResultRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    item->setText(kFileColumn, Text(row.file));
    item->setText(kKindColumn, Text(row.kind));
    Fill(*item, row.what, row.outcome);
    if (row.batch != 0) archives_[{row.batch, row.archive}] = {item, row.target};
    items << item;
  }
  rows_->addTopLevelItems(items);
  rows_->scrollToItem(items.back());
  pages_->setCurrentIndex(1);
}

void ResultsView::SetEnd(unsigned batch, const DriveBefore& before,
                         const std::vector<ArchiveResult>& results) {
  for (std::size_t i = 0; i < results.size() && i < before.archives.size(); ++i) {
    const auto it = archives_.find({batch, before.archives[i].archive.archive});
    if (it == archives_.end()) continue;
    const auto [what, outcome] = EndWords(results[i], it->second.target);
    Fill(*it->second.item, what, outcome);
    archives_.erase(it);
  }
}

void ResultsView::Clear() {
  rows_->clear();
  archives_.clear();
  drop_line_->clear();
  batch_line_->clear();
  pages_->setCurrentIndex(0);
}

void ResultsView::SetDropProgress(std::size_t done, std::size_t total) {
  progress_->setVisible(total > 0);
  if (total == 0) return;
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
