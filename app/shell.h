// The desktop program's own logic, free of any window system: its start-up
// in order, what each event of the main window does (its creation, a menu
// command, a drop of files, its destruction), the file dialog's request and
// the exit code. The window system is reached through the narrow Window
// interface below; a front end supplies it, and events reach the shell
// through its On... calls.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "core/run.h"

namespace vorlanx {

// The menu's commands.
inline constexpr int kReadConfigCommand = 137;  // "Read Vorlanx.Cfg"
inline constexpr int kHelpCommand = 138;        // "Help"

// The window's caption before a configuration file names itself in it.
inline constexpr char kProgramCaption[] = "Vorlanx";

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitRefused = 1;  // the start of the run was refused

// One entry of a file dialog's list of filters.
struct FileFilter {
  std::string text;     // what the user sees, e.g. "Config Files (*.CFG)"
  std::string pattern;  // the names it shows, e.g. "*.CFG"
};

// What the shell asks of the file dialog.
struct FileDialogRequest {
  std::string title;                // the dialog's title
  std::vector<FileFilter> filters;  // its filters, in order
  std::size_t selected_filter;      // index of the filter selected at first
  std::string initial_file;         // the file name it starts with (a DOS or host path)
  bool file_must_exist;             // only an existing file can be chosen
};

// The file dialog of the "Read Vorlanx.Cfg" command.
FileDialogRequest ConfigFileDialog(const std::string& config_file);

// The events of the main window, as the window system delivers them.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The window has been made; it exists from here on, hidden.
  virtual void OnCreate() = 0;
  // A command of the menu.
  virtual void OnCommand(int id) = 0;
  // Files dropped on the window while it accepts drops, as host paths in
  // the order of the drop.
  virtual void OnDrop(const std::vector<std::string>& paths) = 0;
  // The window is being destroyed (the user closed it).
  virtual void OnDestroy() = 0;
};

// What the shell needs of the window system.
class Window {
 public:
  virtual ~Window() = default;
  // Makes the main window, hidden, delivering its events to `events`
  // (OnCreate before it returns); false when it cannot be made.
  virtual bool Create(WindowEvents& events) = 0;
  // Whether dropped files reach OnDrop.
  virtual void AcceptDrops(bool on) = 0;
  // Shows the window: restored, a drop target on every desktop, or
  // minimised.
  virtual void Show(bool minimized) = 0;
  // Runs `work` beside the event loop, so that the window repaints, takes
  // drops and can be closed meanwhile; then `then` on the event loop's
  // thread. One at a time. A window system without threads runs both at
  // once.
  virtual void RunBeside(std::function<void()> work, std::function<void()> then) {
    work();
    then();
  }
  // A drop of `files` files begins, or the drops have ended: while one is
  // handled the window shows its progress, and the menu's commands, which
  // change the settings the drop reads, wait for its end.
  virtual void DropBegins(std::size_t files) { (void)files; }
  virtual void DropsEnded() {}
  // Opens the user guide in the desktop's viewer: "" when it was opened,
  // else the file it is, for the user to open.
  virtual std::string OpenUserGuide() = 0;
  // Has the whole client area drawn again.
  virtual void Redraw() = 0;
  // Shows the file dialog, owned by the window. The chosen file's path
  // (one the platform's files can open), or "" when the user cancelled.
  // Changes neither the drive nor the DOS current directory.
  virtual std::string ChooseFile(const FileDialogRequest& request) = 0;
  // Runs the event loop until Quit; returns Quit's code.
  virtual int RunEventLoop() = 0;
  // Ends the event loop with `code`.
  virtual void Quit(int code) = 0;
};

class Shell : public WindowEvents {
 public:
  // `checks`: what the start of the run checks beyond the platform (see
  // StartRun).
  Shell(Run& run, Window& window, StartChecks checks = {});

  // The program: makes the window, starts the run (StartRun: the host's
  // settings, the configuration or the defaults, the check that a batch can
  // run, the batch lock, the log banner), shows the window (restored, or
  // minimised), handles `files` (from the command line) as one drop, which
  // takes the batch lock over (without files it is given up), then runs the
  // event loop. Returns the exit code; kExitRefused, without an event loop,
  // when the start was refused.
  int Start(const std::vector<std::string>& files = {}, bool minimized = false);

  // What a drop's paths bring in, worked out beside the window at the
  // drop's start (a folder its files); without it the paths themselves.
  using PathExpansion = std::function<std::vector<std::string>(const std::vector<std::string>&)>;
  void ExpandDropsWith(PathExpansion expand) { expand_ = std::move(expand); }

  void OnCreate() override;
  void OnCommand(int id) override;
  void OnDrop(const std::vector<std::string>& paths) override;
  void OnDestroy() override;

 private:
  // Hands the next waiting drop to the window's worker; with none, the
  // drops have ended (and a window closed meanwhile is cleaned up).
  void NextDrop();
  // The clean-up at the window's end, then the end of the event loop.
  void CleanUp();

  Run& run_;
  Window& window_;
  StartChecks checks_;                            // what the start checks beyond the platform
  bool accepting_ = false;                        // drops reach the drop handling
  bool in_drop_ = false;                          // a drop is being handled
  bool destroy_waits_ = false;                    // destroyed during a drop: clean up after it
  bool ended_ = false;                            // the clean-up has run
  int exit_code_ = kExitDone;                     // the code Quit was given
  std::deque<std::vector<std::string>> waiting_;  // drops that came during a drop
  PathExpansion expand_;                          // see ExpandDropsWith
};

}  // namespace vorlanx
