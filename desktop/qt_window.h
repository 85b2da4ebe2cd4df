// The main window on Qt 6 Widgets: the results view under a menu bar of
// plain commands, a drop target for local files, modal message boxes, the
// file dialog, the caption, the event loop, and the worker thread that
// handles a drop beside it.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "desktop/results_view.h"
#include "host/drive.h"

namespace vorlanx {

// The program's icon, 32 by 32 pixels in 16 colours.
QIcon ProgramIcon();

// The command of the menu bar that the window handles itself.
inline constexpr int kClearCommand = 140;  // "Clear list"

class QtWindow;

// The window itself: hands its menu commands, drops and closing to the
// shell's events.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(WindowEvents& events);

  ResultsView& View() { return *view_; }
  // The menu bar's commands, enabled or not.
  void EnableCommands(bool on);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  WindowEvents& events_;
  ResultsView* view_;  // the client area, owned by the window
};

class QtWindow : public Window {
 public:
  // `files` is drive C:, whose DOS paths the file dialog starts from and
  // which is told of the host path the user chose.
  explicit QtWindow(HostFileSystem& files);
  ~QtWindow() override;

  bool Create(WindowEvents& events) override;
  void AcceptDrops(bool on) override;
  void Show(bool minimized) override;
  void Redraw() override;
  std::string ChooseFile(const FileDialogRequest& request) override;
  int RunEventLoop() override;
  void Quit(int code) override;
  void RunBeside(std::function<void()> work, std::function<void()> then) override;
  void DropBegins(std::size_t files) override;
  void DropsEnded() override;
  std::string OpenUserGuide() override;

  // A modal box with an OK button, until the user closes it: an error with
  // the stop icon, owned by the window; a note with no icon and no owner.
  // From another thread, the box is shown on the window's, which that
  // thread waits for.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity);
  void SetCaption(const std::string& caption);

  // The window, once made.
  MainWindow* Widget() const { return window_.get(); }
  ResultsView& View() { return window_->View(); }
  DropFeed& Feed() { return feed_; }
  // Shows what the worker has handled so far.
  void TakeFeed();

  // Opens a file in the desktop's viewer; whether it could. Tests put a
  // stand-in in its place.
  std::function<bool(const std::string& file)> open_file;

 private:
  HostFileSystem& files_;
  std::unique_ptr<MainWindow> window_;
  DropFeed feed_;         // the drop's rows from the worker
  QTimer feed_timer_;     // takes them while a drop is handled
  std::thread worker_;    // the drop's worker, while one runs
  unsigned batches_ = 0;  // drops begun
  std::size_t goes_ = 0;  // files of the drop in hand that go into its batch
};

// The user guide: the first that exists of where an installation beside
// the program keeps it, where this build installs it, and the source
// tree's README; with none, where this build installs it.
std::string UserGuideFile();

}  // namespace vorlanx
