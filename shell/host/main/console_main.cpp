// vorlanx-drop: the command-line front end. Handles its file arguments as
// one drop, the way the window handles files dropped on it; or only
// identifies files; or shows the settings a configuration gives.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "core/drop.h"
#include "core/state.h"
#include "shell/host/console_platform.h"
#include "shell/host/platform_settings.h"
#include "shell/startup.h"

namespace vorlanx {
namespace {

// Exit codes.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr char kUsageText[] =
    "Usage: vorlanx-drop [--no-run] [--wait] FILE...\n"
    "       vorlanx-drop --identify FILE...\n"
    "       vorlanx-drop --show-settings\n"
    "\n"
    "Converts DOS archives from one archiver's format to another's: writes the\n"
    "batch file \\THEBATCH.BAT on drive C: that extracts, scans, deletes and\n"
    "re-packs each FILE as VORLANX.CFG says, and starts it in DOSBox.\n"
    "\n"
    "  --no-run         write the batch file, do not start it\n"
    "  --wait           wait for the batch to end before the clean-up\n"
    "  --identify       only identify each FILE: one line CODE WORD PATH\n"
    "  --show-settings  print the settings of the configuration as JSON\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Messages go to standard error as TITLE: TEXT. Exit status: 0 done,\n"
    "1 the batch could not be written or started, 2 bad usage. A FILE that\n"
    "cannot be named as a DOS path on drive C: is refused with the reason\n"
    "(with --identify: its line shows 0 -).\n"
    "Drive C:, the DOS path and the DOSBox program are set in\n"
    "$XDG_CONFIG_HOME/vorlanx/platform.ini (default ~/.config/vorlanx/platform.ini).\n";

enum class Mode { Drop, Identify, ShowSettings };

struct Options {
  Mode mode = Mode::Drop;          // what to do
  bool run = true;                 // start the batch (not with --no-run)
  bool wait = false;               // wait for it (--wait)
  std::vector<std::string> files;  // the file arguments, in order
};

// Returns the exit code as well as printing, so that a caller can report the problem and leave in
// one return statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "vorlanx-drop: %s\nTry 'vorlanx-drop --help'.\n", problem.c_str());
  return kUsage;
}

// A JSON string; bytes above 127 are taken as Latin-1 characters, so that
// the output is valid UTF-8 whatever a configuration file held.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Room for the backslash, the u, four hex digits and the closing zero: 7 bytes of the 8.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Prints the global settings as they stand, so the configuration must have been read before.
// Strings pass through Json, which adds their quotes.
void ShowSettings() {
  const Settings& s = settings;
  std::string x;
  // The comma goes before each number but the first: 3, 0 and 5 become "3,0,5", ready to stand
  // between the brackets below.
  for (int i = 0; i < kConversionListUsed; ++i) x += (i ? "," : "") + std::to_string(s.x[i]);
  std::printf(
      "{\"Check4Virus\":%d,\"VirusProgram\":%d,\"DeleteFiles\":%d,\"UseLog\":%d,"
      "\"EXP_EXE\":%d,\"Selection\":%d,\"Normal2Extra\":%d,\"StripComment\":%d,"
      "\"AddComment\":%d,\"BreakAv\":%d,\"x\":[%s],\"ScanFile\":%s,\"ScanSwitch\":%s,"
      "\"ConfigFile\":%s,\"CommentFile\":%s,\"LogFile\":%s}\n",
      s.Check4Virus, s.VirusProgram, s.DeleteFiles, s.UseLog, s.EXP_EXE, s.Selection,
      s.Normal2Extra, s.StripComment, s.AddComment, s.BreakAv, x.c_str(), Json(s.ScanFile).c_str(),
      Json(s.ScanSwitch).c_str(), Json(s.ConfigFile).c_str(), Json(s.CommentFile).c_str(),
      Json(s.LogFile).c_str());
}

// Each file goes through the shared drop state: SetDropFile names it, then IdentifyCurrentFile
// judges it, so the two calls must stay together and in this order. A refused file keeps
// NOT_AN_ARCHIVE, and the result is still kDone.
int Identify(ConsolePlatform& plat, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    ArchiveKind kind = NOT_AN_ARCHIVE;
    const DroppedPath dropped = HostToDos(plat.FileSystem().DriveDir(), file);
    if (dropped.ok) {
      SetDropFile(dropped.dos);
      kind = IdentifyCurrentFile();
    } else {
      // Still one line for it, so that the output keeps step with the files.
      plat.MessageBox(hWnd, "Could not use " + file + ": " + dropped.why, "ERROR",
                      MB_OK | MB_ICONHAND);
    }
    // The path is printed as it was given, not in its DOS form, so that a caller can match lines
    // to its own arguments.
    std::printf("%d %s %s\n", kind, KindWord(kind), file.c_str());
  }
  return kDone;
}

int Run(int argc, char** argv) {
  Options opt;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An empty argument and a lone "-" count as files. After "--" everything does, so "-- --wait"
    // names a file called --wait.
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      opt.files.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help") {
      std::fputs(kUsageText, stdout);
      return kDone;
    } else if (a == "--version") {
      std::printf("vorlanx-drop %s\n", VORLANX_VERSION);
      return kDone;
    } else if (a == "--no-run") {
      opt.run = false;
    } else if (a == "--wait") {
      opt.wait = true;
    } else if (a == "--identify") {
      opt.mode = Mode::Identify;
    } else if (a == "--show-settings") {
      opt.mode = Mode::ShowSettings;
    } else {
      return Usage("unknown option " + a);
    }
  }
  // Combinations are checked only after the whole command line is read, so the order of the
  // options makes no difference. These checks come before the platform is set up, so bad usage
  // starts nothing.
  if (!opt.run && opt.wait) return Usage("--no-run and --wait do not go together");
  if (opt.mode != Mode::Drop && (!opt.run || opt.wait)) {
    return Usage("--no-run and --wait go only with a drop");
  }
  if (opt.mode == Mode::ShowSettings && !opt.files.empty()) {
    return Usage("--show-settings takes no files");
  }
  if (opt.mode != Mode::ShowSettings && opt.files.empty()) return Usage("no files given");

  // The host's settings: drive C:, the DOS path, the runner.
  char cwd[4096];
  // getcwd fails when the path does not fit the buffer, for one; "." then stands for the working
  // directory.
  const std::string working_dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  ConsolePlatform plat(loaded.values, opt.run);
  // The pointer is to a local of this function, so all work that uses the platform has to end
  // before Run returns.
  SetPlatform(&plat);
  InitRunState();
  // Problems in the platform settings are reported but do not stop the run, which goes on with the
  // loaded values.
  for (const std::string& problem : loaded.problems) {
    plat.MessageBox(0, problem, "Platform settings", MB_OK | MB_ICONHAND);
  }

  switch (opt.mode) {
    case Mode::Identify:
      return Identify(plat, opt.files);
    case Mode::ShowSettings:
      ReadStartupConfiguration();
      ShowSettings();
      return kDone;
    case Mode::Drop:
      break;
  }

  StartRun();
  const bool written = WMDropFiles(plat.NewDrop(opt.files), hWnd);
  // The wait must come before EndRun, since --wait promises that the batch ends before the
  // clean-up. Without it EndRun follows at once. The batch's own exit status is not passed on.
  if (written && opt.wait && plat.Started()) plat.WaitForBatch();
  EndRun();
  // Tested only after EndRun, so that a failed drop is closed like a good one.
  if (!written) return kFailed;
  // A batch written but not started gives 1, except with --no-run, where that is what was asked
  // for and gives 0.
  return (opt.run && !plat.Started()) ? kFailed : kDone;
}

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  return vorlanx::Run(argc, argv);
}
