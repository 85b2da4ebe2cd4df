// The main window on Qt 6 Widgets: a white client area under a menu bar of
// two plain commands, a drop target for local files, modal message boxes,
// the file dialog, the caption and the event loop.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "host/drive.h"

namespace vorlanx {

// The program's icon, 32 by 32 pixels in 16 colours.
QIcon ProgramIcon();

class QtWindow;

// The window itself: hands its menu commands, drops and closing to the
// shell's events.
class MainWindow : public QMainWindow {
 public:
  MainWindow(QtWindow& owner, WindowEvents& events);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QtWindow& owner_;
  WindowEvents& events_;
};

class QtWindow : public Window {
 public:
  // `files` is drive C:, whose DOS paths the file dialog starts from and
  // which is told of the host path the user chose.
  explicit QtWindow(HostFileSystem& files);
  ~QtWindow() override;

  bool Create(WindowEvents& events) override;
  void AcceptDrops(bool on) override;
  void ShowMinimized() override;
  void Redraw() override;
  std::string ChooseFile(const FileDialogRequest& request) override;
  int RunEventLoop() override;
  void Quit(int code) override;

  // A modal box with an OK button, until the user closes it: an error with
  // the stop icon, owned by the window; a note with no icon and no owner.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity);
  void SetCaption(const std::string& caption);

  // The window, once made.
  MainWindow* Widget() const { return window_.get(); }

 private:
  HostFileSystem& files_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vorlanx
