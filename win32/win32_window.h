// The main window on the plain Win32 API: the results view under a menu
// bar of plain commands, a drop target for files (WM_DROPFILES), modal
// message boxes, the file dialog, the caption, the message loop, and the
// worker thread that handles a drop beside it, whose end is posted back
// to the window's thread.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "desktop/result_rows.h"
#include "platform/platform.h"
#include "win32/results_list.h"

namespace vorlanx {

// The command of the menu bar that the window handles itself.
inline constexpr int kClearCommand = 140;  // "Clear list"

// The window class, by which a test or a second start finds the window.
inline constexpr wchar_t kWindowClass[] = L"VorlanxWindow";
// The icon's resource number in the program's resources.
inline constexpr int kIconResource = 1;

// The menu bar's commands, in their order: the text, the command.
struct MenuCommand {
  const wchar_t* text;
  int id;
};
inline constexpr MenuCommand kMenuCommands[] = {
    {L"Read Vorlanx.Cfg", kReadConfigCommand},
    {L"Help", kHelpCommand},
    {L"Clear list", kClearCommand},
};

class Win32Window : public Window {
 public:
  // How the file dialog reaches drive C:: the host path it starts from
  // for a path of the request (a DOS path, "" when it has none), and the
  // host path the user chose, to be allowed as it is.
  struct DialogPaths {
    std::function<std::string(const std::string&)> resolve;
    std::function<void(const std::string&)> allow;
  };
  explicit Win32Window(DialogPaths paths = {});
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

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
  // the stop icon, owned by the window while it is shown and not
  // minimised; a note with no icon and no owner. From another thread the
  // box is shown on the window's, which that thread waits for.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity);
  // From any thread; another thread's caption is set on the window's.
  void SetCaption(const std::string& caption);
  // Runs `f` on the window's thread, from its message loop.
  void Post(std::function<void()> f);
  // Calls `tick` on the window's thread every `every` until StopTicking.
  void Tick(std::chrono::milliseconds every, std::function<void()> tick);
  void StopTicking();

  HWND Handle() const { return hwnd_; }
  ResultsList& View() { return view_; }
  DropFeed& Feed() { return feed_; }
  // Shows what the worker has handled so far.
  void TakeFeed();
  // The menu bar's commands are enabled (not while a drop is handled).
  bool CommandsEnabled() const { return commands_on_; }

  // Opens a file in the viewer Windows has for it; whether it could.
  // Tests put a stand-in in its place.
  std::function<bool(const std::string& file)> open_file;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
  void OnDropFiles(HDROP drop);
  void EnableCommands(bool on);
  void Layout();

  DialogPaths paths_;
  WindowEvents* events_ = nullptr;
  HWND hwnd_ = nullptr;
  HMENU menu_ = nullptr;
  ResultsList view_;
  bool accepting_ = false;      // dropped files reach the events
  bool commands_on_ = true;     // see CommandsEnabled
  DWORD thread_ = 0;            // the window's thread
  DropFeed feed_;               // the drop's rows from the worker
  bool feeding_ = false;        // the feed is taken a few times a second
  std::thread worker_;          // the drop's worker, while one runs
  std::function<void()> then_;  // what follows the worker's end
  std::function<void()> tick_;  // see Tick
  unsigned batches_ = 0;        // drops begun
  std::size_t goes_ = 0;        // files of the drop in hand that go into its batch
};

// The user guide: README.md beside the program, where the installer puts
// it, or in a build tree doc\vorlanx\README.md beside it; with neither,
// the first.
std::string UserGuideFile();

}  // namespace vorlanx
