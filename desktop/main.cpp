// vorlanx: the desktop program. A window that converts the archives
// dropped on it and shows what became of each; files named on the command
// line (what a desktop hands over for files dropped on the program's
// launcher) are handled as one drop right after the start.
#include <unistd.h>

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/run.h"
#include "desktop/desktop_platform.h"
#include "desktop/window_options.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"

namespace vorlanx {
namespace {

constexpr char kNoDisplay[] =
    "vorlanx: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
    "is set); vorlanx-drop works without one\n";

// Qt ends the program with abort() when its window system cannot be
// reached (a DISPLAY whose server is gone): until the application is made,
// a fatal message of Qt's ends it with the message and 1 instead.
bool g_starting_qt = true;
void StartMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Qt's own warnings say why ("could not connect to display :1"); its
  // fatal text, which speaks of reinstalling, gives way to this program's.
  if (type != QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  if (type == QtFatalMsg && g_starting_qt) {
    std::fputs(
        "vorlanx: the display cannot be opened (is the X server or the Wayland compositor "
        "running?); vorlanx-drop works without one\n",
        stderr);
    std::_Exit(kExitNoWindow);
  }
}

// True when Qt has a window system to open its window on.
bool HaveDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int Main(int argc, char** argv) {
  const WindowOptions options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.action) {
    case WindowOptions::Action::kRun:
      break;
    case WindowOptions::Action::kHelp:
      std::fputs(WindowUsage("$XDG_CONFIG_HOME/vorlanx/platform.ini (default "
                             "~/.config/vorlanx/platform.ini)")
                     .c_str(),
                 stdout);
      return kExitDone;
    case WindowOptions::Action::kVersion:
      std::printf("vorlanx %s\n", VORLANX_VERSION);
      return kExitDone;
    case WindowOptions::Action::kBad:
      std::fprintf(stderr, "vorlanx: unknown option %s\nTry 'vorlanx --help'.\n",
                   options.bad.c_str());
      return 2;
  }
  // Without a display no window can be made; Qt would abort instead.
  if (!HaveDisplay()) {
    std::fputs(kNoDisplay, stderr);
    return kExitNoWindow;
  }
  // A launcher may hand SIGCHLD over ignored: DOSBox's exit status would
  // then be lost, and the window could not tell how the batch ended.
  std::signal(SIGCHLD, SIG_DFL);
  int qt_argc = 1;
  const QtMessageHandler qt_messages = qInstallMessageHandler(StartMessages);
  QApplication app(qt_argc, argv);
  g_starting_qt = false;
  qInstallMessageHandler(qt_messages);
  // The program ends when the shell says so, not when its last box closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon());

  char cwd[4096];
  const std::string working_dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  DesktopPlatform plat(loaded.values);
  Run run(plat);
  plat.FollowSettings(run.settings);
  // Every drop of the window starts a batch: DOSBox must be able to mount drive C:.
  Shell shell(run, plat.Window(), HostStartChecks(loaded, plat, true));
  shell.ExpandDropsWith(
      [&plat](const std::vector<std::string>& dropped) { return plat.FilesOfDrop(dropped); });
  return shell.Start(options.files, options.minimized);
}

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  return vorlanx::Main(argc, argv);
}
