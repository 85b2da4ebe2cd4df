#include "desktop/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include "desktop/vorlanx_icon.xpm"

namespace vorlanx {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

std::string Bytes(const QString& s) {
  return s.toLocal8Bit().toStdString();
}

// The window's size when it is first restored.
constexpr int kWidth = 480;
constexpr int kHeight = 240;

}  // namespace

QIcon ProgramIcon() {
  return QIcon(QPixmap(vorlanx_icon_xpm));
}

MainWindow::MainWindow(QtWindow& owner, WindowEvents& events) : owner_(owner), events_(events) {
  setWindowIcon(ProgramIcon());
  resize(kWidth, kHeight);
  // The client area is plain white.
  auto* client = new QWidget(this);
  QPalette white = client->palette();
  white.setColor(QPalette::Window, Qt::white);
  client->setPalette(white);
  client->setAutoFillBackground(true);
  setCentralWidget(client);
  // Two plain commands on the bar itself, no menus, kept in the window
  // rather than in a desktop's global menu.
  menuBar()->setNativeMenuBar(false);
  const std::pair<const char*, int> commands[] = {{"Read Vorlanx.Cfg", kReadConfigCommand},
                                                  {"Help", kHelpCommand}};
  for (const auto& [text, id] : commands) {
    QAction* action = menuBar()->addAction(text);
    connect(action, &QAction::triggered, this,
            [this, command = id] { events_.OnCommand(command); });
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
  std::string others;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      paths.push_back(Bytes(url.toLocalFile()));
    } else {
      others += '\n';
      others += Bytes(url.toDisplayString());
    }
  }
  if (paths.empty() && others.empty()) return;
  event->acceptProposedAction();
  // The drop is handled once the drag has ended, as a posted event: its
  // message boxes would otherwise hold the drag source waiting.
  QMetaObject::invokeMethod(
      this,
      [this, paths = std::move(paths), others = std::move(others)] {
        if (!others.empty()) {
          owner_.ShowMessage("ERROR",
                             "Only files on this computer can be dropped; left out:" + others,
                             Severity::kError);
        }
        if (!paths.empty()) events_.OnDrop(paths);
      },
      Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  events_.OnDestroy();
}

QtWindow::QtWindow(HostFileSystem& files) : files_(files) {}

QtWindow::~QtWindow() = default;

bool QtWindow::Create(WindowEvents& events) {
  window_ = std::make_unique<MainWindow>(*this, events);
  window_->winId();  // the native window, now
  if (!window_->windowHandle()) return false;
  events.OnCreate();
  return true;
}

void QtWindow::AcceptDrops(bool on) {
  if (window_) window_->setAcceptDrops(on);
}

void QtWindow::ShowMinimized() {
  window_->showMinimized();
}

void QtWindow::Redraw() {
  window_->update();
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
  // A fatal message is an error too: it carries the stop icon.
  const bool error = severity != Severity::kNote;
  // A minimised owner would hide its box on some desktops: the box then
  // stands on its own.
  QWidget* owner = error && window_ && !window_->isMinimized() ? window_.get() : nullptr;
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, Text(title), Text(text),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtWindow::SetCaption(const std::string& caption) {
  if (window_) window_->setWindowTitle(Text(caption));
}

}  // namespace vorlanx
