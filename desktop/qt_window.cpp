#include "desktop/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "desktop/vorlanx_icon.xpm"
#include "host/search_path.h"

namespace vorlanx {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Bytes(const QString& s) {
  return s.toLocal8Bit().toStdString();
}

// The window's size when it is first restored: small, with room for a few
// rows.
constexpr int kWidth = 720;
constexpr int kHeight = 340;

// How often the rows a drop's worker has made are taken into the view.
constexpr int kFeedEveryMs = 50;

bool OnWindowThread() {
  return QThread::currentThread() == qApp->thread();
}

// The menu bar's commands, in their order: the text, the command.
struct Command {
  const char* text;
  int id;
};
constexpr Command kCommands[] = {
    {"Read Vorlanx.Cfg", kReadConfigCommand},
    {"Help", kHelpCommand},
    {"Clear list", kClearCommand},
};

}  // namespace

QIcon ProgramIcon() {
  return QIcon(QPixmap(vorlanx_icon_xpm));
}

std::string UserGuideFile() {
  // Installed, the guide lies in share/doc/vorlanx beside the program's
  // bin; in a build tree, the build copies it to doc/vorlanx beside the
  // program. No path of the build is kept in the program.
  const std::string self = ProgramDirectory();
  if (self.empty()) return {};
  const std::string installed = self + "/../share/doc/vorlanx/README.md";
  for (const std::string& file : {installed, self + "/doc/vorlanx/README.md"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
      return std::filesystem::weakly_canonical(file, ec).string();
    }
  }
  std::error_code ec;
  return std::filesystem::weakly_canonical(installed, ec).string();
}

MainWindow::MainWindow(WindowEvents& events) : events_(events), view_(new ResultsView(this)) {
  setWindowIcon(ProgramIcon());
  resize(kWidth, kHeight);
  // The client area is plain white.
  QPalette white = view_->palette();
  white.setColor(QPalette::Window, Qt::white);
  view_->setPalette(white);
  view_->setAutoFillBackground(true);
  setCentralWidget(view_);
  // Plain commands on the bar itself, no menus, kept in the window rather
  // than in a desktop's global menu.
  menuBar()->setNativeMenuBar(false);
  for (const Command& c : kCommands) {
    QAction* action = menuBar()->addAction(c.text);
    connect(action, &QAction::triggered, this, [this, command = c.id] {
      if (command == kClearCommand) {
        view_->Clear();
      } else {
        events_.OnCommand(command);
      }
    });
  }
}

void MainWindow::EnableCommands(bool on) {
  for (QAction* action : menuBar()->actions()) {
    if (action->text() != "Clear list") action->setEnabled(on);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDrops() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!acceptDrops()) return;
  std::vector<std::string> paths;
  std::vector<ResultRow> others;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      paths.push_back(Bytes(url.toLocalFile()));
    } else {
      others.push_back({Bytes(url.toDisplayString()),
                        {},
                        "skipped: not a file on this computer; only local files can be dropped",
                        Outcome::kSkipped});
    }
  }
  if (paths.empty() && others.empty()) return;
  event->acceptProposedAction();
  // What is no local file gets its row at once; the drop is handled once
  // the drag has ended, as a posted event, so that the drag source is not
  // held waiting.
  view_->AddRows(others);
  if (paths.empty()) return;
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)] { events_.OnDrop(paths); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  events_.OnDestroy();
}

QtWindow::QtWindow(HostFileSystem& files) : files_(files) {
  open_file = [](const std::string& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Text(file)));
  };
  feed_timer_.setInterval(kFeedEveryMs);
  QObject::connect(&feed_timer_, &QTimer::timeout, [this] { TakeFeed(); });
}

QtWindow::~QtWindow() {
  if (worker_.joinable()) worker_.join();
}

bool QtWindow::Create(WindowEvents& events) {
  window_ = std::make_unique<MainWindow>(events);
  window_->winId();  // the native window, now
  if (!window_->windowHandle()) return false;
  events.OnCreate();
  return true;
}

void QtWindow::AcceptDrops(bool on) {
  if (window_) window_->setAcceptDrops(on);
}

void QtWindow::Show(bool minimized) {
  if (minimized) {
    window_->showMinimized();
  } else {
    window_->showNormal();
  }
}

void QtWindow::Redraw() {
  window_->update();
}

void QtWindow::RunBeside(std::function<void()> work, std::function<void()> then) {
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, work = std::move(work), then = std::move(then)] {
    work();
    // Back on the window's thread, where the worker, which has ended by
    // then, is joined.
    QMetaObject::invokeMethod(
        qApp,
        [this, then] {
          if (worker_.joinable()) worker_.join();
          then();
        },
        Qt::QueuedConnection);
  });
}

void QtWindow::DropBegins(std::size_t files) {
  TakeFeed();  // the rows of the drop before
  feed_.Reset(files);
  feed_.batch = ++batches_;
  goes_ = 0;
  window_->EnableCommands(false);
  View().SetDropProgress(0, files);
  View().SetDropLine(DropStartLine(files));
  feed_timer_.start();
}

void QtWindow::TakeFeed() {
  const std::vector<ResultRow> rows = feed_.Take();
  goes_ +=
      static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const ResultRow& row) {
        return row.outcome == Outcome::kGoes;
      }));
  View().AddRows(rows);
  if (feed_timer_.isActive()) View().SetDropProgress(feed_.Done(), feed_.total);
}

void QtWindow::DropsEnded() {
  feed_timer_.stop();
  TakeFeed();
  View().SetDropProgress(0, 0);
  View().SetDropLine(DropEndLine(feed_.Done(), feed_.total, goes_));
  window_->EnableCommands(true);
}

std::string QtWindow::OpenUserGuide() {
  const std::string guide = UserGuideFile();
  std::error_code ec;
  if (std::filesystem::is_regular_file(guide, ec) && open_file && open_file(guide)) return {};
  return guide;
}

std::string QtWindow::ChooseFile(const FileDialogRequest& request) {
  QFileDialog dialog(window_.get(), Text(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QStringList filters;
  for (const FileFilter& filter : request.filters) {
    QString entry = Text(filter.text);
    // Qt takes the patterns from the parentheses of the text.
    if (!entry.contains("(" + Text(filter.pattern) + ")"))
      entry += " (" + Text(filter.pattern) + ")";
    filters << entry;
  }
  dialog.setNameFilters(filters);
  if (request.selected_filter < static_cast<std::size_t>(filters.size())) {
    dialog.selectNameFilter(filters[static_cast<qsizetype>(request.selected_filter)]);
  }
  // A DOS path starts the dialog at its file on drive C:. The dialog
  // changes no current directory, of the process or of DOS.
  const std::string start = files_.Resolve(request.initial_file);
  dialog.selectFile(Text(start.empty() ? request.initial_file : start));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string chosen = Bytes(dialog.selectedFiles().first());
  files_.AllowHostPath(chosen);
  return chosen;
}

int QtWindow::RunEventLoop() {
  return QApplication::exec();
}

void QtWindow::Quit(int code) {
  QApplication::exit(code);
}

void QtWindow::ShowMessage(const std::string& title, const std::string& text, Severity severity) {
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(
        qApp, [&] { ShowMessage(title, text, severity); }, Qt::BlockingQueuedConnection);
    return;
  }
  // A fatal message is an error too: it carries the stop icon.
  const bool error = severity != Severity::kNote;
  // A minimised or hidden owner would hide its box on some desktops: the
  // box then stands on its own.
  QWidget* owner =
      error && window_ && window_->isVisible() && !window_->isMinimized() ? window_.get() : nullptr;
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, Text(title), Text(text),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtWindow::SetCaption(const std::string& caption) {
  if (!OnWindowThread()) {
    QMetaObject::invokeMethod(
        qApp, [this, caption] { SetCaption(caption); }, Qt::QueuedConnection);
    return;
  }
  if (window_) window_->setWindowTitle(Text(caption));
}

}  // namespace vorlanx
