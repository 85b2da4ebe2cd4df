// vorlanx.exe: the window program on Windows. A window that converts the
// archives dropped on it and shows what became of each; files named on the
// command line (what Explorer hands over for files dropped on the
// program's icon, or opened with it) are handled as one drop right after
// the start.
#include <windows.h>
// after windows.h, which they need
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/run.h"
#include "desktop/window_options.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"
#include "win32/wide_text.h"
#include "win32/win32_platform.h"

namespace vorlanx {
namespace {

// What the program says before its window, or instead of it: on the
// standard output or error when it has one (started from a console that
// hands them over), else in a box.
void Say(const std::string& text, bool error) {
  const HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (out && out != INVALID_HANDLE_VALUE &&
      WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return;
  }
  MessageBoxW(nullptr, Wide(text).c_str(), L"Vorlanx", MB_OK | (error ? MB_ICONERROR : 0));
}

// The program's arguments, UTF-8, without the program's name.
std::vector<std::string> Arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(Utf8(argv[i]));
  if (argv) LocalFree(argv);
  return args;
}

int Main() {
  const WindowOptions options = ParseWindowOptions(Arguments());
  switch (options.action) {
    case WindowOptions::Action::kRun:
      break;
    case WindowOptions::Action::kHelp:
      Say(WindowUsage("%APPDATA%\\vorlanx\\platform.ini"), false);
      return kExitDone;
    case WindowOptions::Action::kVersion:
      Say(std::string("vorlanx ") + VORLANX_VERSION + "\n", false);
      return kExitDone;
    case WindowOptions::Action::kBad:
      Say("vorlanx: unknown option " + options.bad + "\nTry 'vorlanx --help'.\n", true);
      return 2;
  }
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  const std::string working_dir = ec ? std::string(".") : Utf8(cwd.wstring());
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  Win32Platform plat(loaded.values);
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

int main() {
  return vorlanx::Main();
}
