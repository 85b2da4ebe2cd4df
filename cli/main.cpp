// vorlanx-drop: the command-line front end. Handles its file arguments as
// one drop, the way the window handles files dropped on it; or only
// identifies files; or shows the settings a configuration gives.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/console_platform.h"
#include "core/drop.h"
#include "core/log.h"
#include "core/run.h"
#include "host/platform_settings.h"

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
    "1 the drop was refused, or the batch could not be written whole or\n"
    "started, 2 bad usage. A FILE that cannot be named as a DOS path on\n"
    "drive C: is refused with the reason (with --identify: its line shows\n"
    "0 -).\n"
    "Drive C:, the DOS path and the DOSBox program are set in\n"
    "$XDG_CONFIG_HOME/vorlanx/platform.ini (default ~/.config/vorlanx/platform.ini).\n";

enum class Mode { Drop, Identify, ShowSettings };

struct Options {
  Mode mode = Mode::Drop;          // what to do
  bool run = true;                 // start the batch (not with --no-run)
  bool wait = false;               // wait for it (--wait)
  std::vector<std::string> files;  // the file arguments, in order
};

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
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The settings as one JSON object, each under the name the documentation
// gives it: flags and codes as numbers, texts as strings.
void ShowSettings(const Settings& s) {
  std::string list;
  for (std::size_t i = 0; i < kConversionListUsed; ++i) {
    if (i > 0) list += ',';
    list += std::to_string(s.conversion_list[i]);
  }
  std::printf(
      "{\"Check4Virus\":%d,\"VirusProgram\":%d,\"DeleteFiles\":%d,\"UseLog\":%d,"
      "\"EXP_EXE\":%d,\"Selection\":%d,\"Normal2Extra\":%d,\"StripComment\":%d,"
      "\"AddComment\":%d,\"BreakAv\":%d,\"x\":[%s],\"ScanFile\":%s,\"ScanSwitch\":%s,"
      "\"ConfigFile\":%s,\"CommentFile\":%s,\"LogFile\":%s}\n",
      s.scan, static_cast<int>(s.scanner), s.delete_originals, s.write_log, s.take_executables,
      s.target, s.skip_maximum_compression, s.strip_comment, s.add_comment, s.break_stamps,
      list.c_str(), Json(s.scanner_program).c_str(), Json(s.scanner_switches).c_str(),
      Json(s.config_file).c_str(), Json(s.comment_file).c_str(), Json(s.log_file).c_str());
}

int Identify(Run& run, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    ArchiveKind kind = NOT_AN_ARCHIVE;
    const DroppedPath dropped = run.platform.DosPathOf(file);
    if (dropped.ok) {
      TakeFile(run.file, dropped.dos);
      kind = IdentifyFileInHand(run);
    } else {
      // Still one line for it, so that the output keeps step with the files.
      run.platform.ShowMessage("ERROR", "Could not use " + file + ": " + dropped.why,
                               Severity::kError);
    }
    const std::string line = std::to_string(kind) + ' ' + KindWord(kind) + ' ' + file + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return kDone;
}

int Main(int argc, char** argv) {
  Options opt;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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
  const std::string working_dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  ConsolePlatform plat(loaded.values, opt.run);
  Run run(plat);
  for (const std::string& problem : loaded.problems) {
    plat.ShowMessage("Platform settings", problem, Severity::kError);
  }

  switch (opt.mode) {
    case Mode::Identify:
      return Identify(run, opt.files);
    case Mode::ShowSettings:
      ReadStartupConfiguration(run);
      ShowSettings(run.settings);
      return kDone;
    case Mode::Drop:
      break;
  }

  // The lock before the log banner: a drop refused while a batch runs
  // leaves that batch's log as it is.
  ReadStartupConfiguration(run);
  if (!TakeBatchLock(run)) {
    EndRun(run);
    return kFailed;
  }
  WriteLogBanner(run);
  const DropResult drop = HandleDrop(run, opt.files);
  const bool started = drop.written && drop.start.outcome == BatchStart::Outcome::kStarted;
  if (started && opt.wait) plat.WaitForBatch();
  EndRun(run);
  if (!drop.written) return kFailed;
  return (opt.run && !started) ? kFailed : kDone;
}

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  return vorlanx::Main(argc, argv);
}
