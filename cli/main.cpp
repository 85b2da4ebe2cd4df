// vorlanx-drop: the command-line front end. Handles its file arguments as
// one drop, the way the window handles files dropped on it; or only
// identifies files; or shows the settings a configuration gives.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/console_platform.h"
#include "core/decisions.h"
#include "core/drop.h"
#include "core/run.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"

namespace vorlanx {
namespace {

// Exit codes.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kSomeMovedAside = 3;
constexpr int kBatchNotToItsEnd = 4;
constexpr int kNothingToConvert = 5;

constexpr char kUsageText[] =
    "Usage: vorlanx-drop [--no-run] [--wait] [--quiet] FILE...\n"
    "       vorlanx-drop --identify FILE...\n"
    "       vorlanx-drop --show-settings\n"
    "\n"
    "Converts DOS archives from one archiver's format to another's: writes the\n"
    "batch file \\THEBATCH.BAT on drive C: that extracts, optionally scans and\n"
    "re-packs each FILE as VORLANX.CFG says, deleting the original once its new\n"
    "archive exists, and starts it in DOSBox.\n"
    "\n"
    "  --no-run         write the batch file, do not start it\n"
    "  --wait           wait for the batch to end, then print what became of\n"
    "                   each archive (on a terminal, show how far it is)\n"
    "  --quiet          print no line per file and no end result\n"
    "  --identify       only identify each FILE: one line CODE WORD PATH\n"
    "  --show-settings  print the settings of the configuration as JSON\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "A drop prints one line per FILE on standard output, what was decided and\n"
    "why (convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP, skip not-an-archive ...),\n"
    "then N of M files go into the batch. With --wait, one line per archive:\n"
    "converted, moved-to-error, moved-to-virus, held, untouched or gone (then\n"
    "what else its holding folder holds, which is no original), and a summary.\n"
    "Messages go to standard error as TITLE: TEXT.\n"
    "\n"
    "Exit status:\n"
    "  0  done: the batch written and started (with --no-run: written); with\n"
    "     --wait, every archive was converted\n"
    "  1  the drop was refused, or the batch could not be written whole, or it\n"
    "     was not started: a program it names is missing, MOVE.COM is missing,\n"
    "     DOSBox cannot mount drive C:, no folder outside drive C: for its copy\n"
    "     (without --wait also: DOSBox could not be started at all)\n"
    "  2  bad usage\n"
    "  3  with --wait: the batch ran to its end, but not every archive was\n"
    "     converted (some moved to ERROR or VIRUS, or held)\n"
    "  4  with --wait: the batch did not run to its end (DOSBox failed to\n"
    "     start, ended early or was killed, made no progress for the stall\n"
    "     time and was ended, or archives were left untouched),\n"
    "     or an archive is gone: neither its original nor its new archive is\n"
    "     anywhere\n"
    "  5  no FILE goes into the batch; nothing was started (the batch file\n"
    "     holds only its header)\n"
    "A FILE that cannot be named as a DOS path on drive C: is refused with the\n"
    "reason (with --identify: its line shows 0 -).\n"
    "Drive C:, the DOS path and the DOSBox program are set in\n"
    "$XDG_CONFIG_HOME/vorlanx/platform.ini (default ~/.config/vorlanx/platform.ini),\n"
    "and so is how long --wait lets a batch go without progress before it ends\n"
    "DOSBox ([runner] stall = seconds, 600 unless set; 0: never).\n";

enum class Mode { Drop, Identify, ShowSettings };

struct Options {
  Mode mode = Mode::Drop;          // what to do
  bool run = true;                 // start the batch (not with --no-run)
  bool wait = false;               // wait for it (--wait)
  bool quiet = false;              // no lines on standard output (--quiet)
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
// gives it: flags and codes as numbers, texts as strings. Last, Verify:
// platform.ini's [batch] verify.
void ShowSettings(const Settings& s, bool verify) {
  std::string list;
  for (std::size_t i = 0; i < kConversionListUsed; ++i) {
    if (i > 0) list += ',';
    list += std::to_string(s.conversion_list[i]);
  }
  std::printf(
      "{\"Check4Virus\":%d,\"VirusProgram\":%d,\"DeleteFiles\":%d,\"UseLog\":%d,"
      "\"EXP_EXE\":%d,\"Selection\":%d,\"Normal2Extra\":%d,\"StripComment\":%d,"
      "\"AddComment\":%d,\"BreakAv\":%d,\"x\":[%s],\"ScanFile\":%s,\"ScanSwitch\":%s,"
      "\"ConfigFile\":%s,\"CommentFile\":%s,\"LogFile\":%s,\"Verify\":%d}\n",
      s.scan, static_cast<int>(s.scanner), s.delete_originals, s.write_log, s.take_executables,
      s.target, s.skip_maximum_compression, s.strip_comment, s.add_comment, s.break_stamps,
      list.c_str(), Json(s.scanner_program).c_str(), Json(s.scanner_switches).c_str(),
      Json(s.config_file).c_str(), Json(s.comment_file).c_str(), Json(s.log_file).c_str(),
      verify ? 1 : 0);
}

// A line on standard output, unless --quiet.
void Print(const Options& opt, const std::string& line) {
  if (!opt.quiet) std::printf("%s\n", line.c_str());
}

// Why no file went into the batch: each reason with the number of files it
// kept out, in the order of the decisions.
std::string NothingToConvert(const ConsolePlatform::DecisionCounts& counts) {
  std::string reasons;
  for (const DecisionName& name : kDecisionNames) {
    const std::size_t n = counts[static_cast<std::size_t>(name.decision)];
    if (n == 0) continue;
    reasons += (reasons.empty() ? "" : "; ") + std::to_string(n) +
               (n == 1 ? " file: " : " files: ") + name.hint;
  }
  return "No file goes into the batch, and nothing was started" +
         (reasons.empty() ? std::string(".") : ". " + reasons + ".");
}

// Why the batch left each untouched archive of `results` as it was, where
// the drive shows it, one sentence each: a folder it cannot write in (the
// batch could neither hold the original aside nor write its new archive
// there). "" when the drive shows no reason for any.
std::string WhyUntouched(HostFileSystem& fs, const std::vector<ArchiveResult>& results) {
  std::string reasons;
  for (const ArchiveResult& r : results) {
    if (r.end != ArchiveEnd::kUntouched) continue;
    const std::size_t slash = r.original.rfind('\\');
    if (slash == std::string::npos) continue;
    const std::string folder = r.original.substr(0, slash == 2 ? 3 : slash);
    const std::string host = fs.Resolve(folder);
    if (host.empty() || ::access(host.c_str(), W_OK) == 0) continue;
    reasons += (reasons.empty() ? "" : "; ") + r.original + " was left as it is: its folder " +
               folder +
               " cannot be written (is it read-only?), so the batch could neither hold "
               "the original aside nor write its new archive beside it";
  }
  return reasons;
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
  // A launcher may hand SIGCHLD over ignored: DOSBox's exit status would
  // then be lost, and a batch that ended well would count as killed.
  std::signal(SIGCHLD, SIG_DFL);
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
    } else if (a == "--quiet") {
      opt.quiet = true;
    } else if (a == "--identify") {
      opt.mode = Mode::Identify;
    } else if (a == "--show-settings") {
      opt.mode = Mode::ShowSettings;
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (!opt.run && opt.wait) return Usage("--no-run and --wait do not go together");
  if (opt.mode != Mode::Drop && (!opt.run || opt.wait || opt.quiet)) {
    return Usage("--no-run, --wait and --quiet go only with a drop");
  }
  if (opt.mode == Mode::ShowSettings && !opt.files.empty()) {
    return Usage("--show-settings takes no files");
  }
  if (opt.mode != Mode::ShowSettings && opt.files.empty()) return Usage("no files given");

  // The host's settings: drive C:, the DOS path, the runner.
  char cwd[4096];
  const std::string working_dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  ConsolePlatform plat(loaded.values, opt.run, opt.wait, opt.quiet);
  Run run(plat);
  // Only a batch that is to run needs DOSBox to mount drive C:.
  const StartChecks checks = HostStartChecks(loaded, plat, opt.mode == Mode::Drop && opt.run);

  switch (opt.mode) {
    case Mode::Identify:
      if (!AcceptHostSettings(plat, checks)) return kFailed;
      return Identify(run, opt.files);
    case Mode::ShowSettings:
      if (!AcceptHostSettings(plat, checks)) return kFailed;
      ReadStartupConfiguration(run);
      ShowSettings(run.settings, loaded.values.verify);
      return kDone;
    case Mode::Drop:
      break;
  }

  // The start every front end makes; the drop takes over its batch lock.
  if (!StartRun(run, checks)) return kFailed;
  const DropResult drop = HandleDrop(run, opt.files);
  if (!drop.written) {
    EndRun(run);
    return kFailed;
  }
  Print(opt, std::to_string(drop.archives) + " of " + std::to_string(opt.files.size()) +
                 " files go into the batch");
  if (drop.archives == 0) {
    plat.ShowMessage("Nothing to convert", NothingToConvert(plat.Counts()), Severity::kError);
    EndRun(run);
    return kNothingToConvert;
  }
  const bool started = drop.start.outcome == BatchStart::Outcome::kStarted;
  if (!opt.wait || (!started && plat.StartRefused())) {
    EndRun(run);
    return (opt.run && !started) ? kFailed : kDone;
  }

  // The batch's end, read from the drive before the tidy-up.
  const int status = started ? plat.WaitForBatch(::isatty(STDERR_FILENO) == 1) : -1;
  const std::vector<ArchiveResult> results =
      ReadEndResult(plat.FileSystem(), plat.Before(), run.settings.delete_originals);
  for (const ArchiveResult& r : results) Print(opt, EndResultLine(r));
  Print(opt, EndResultSummary(results));
  std::fflush(stdout);
  const auto ended = [&](ArchiveEnd end) {
    return std::count_if(results.begin(), results.end(),
                         [end](const ArchiveResult& r) { return r.end == end; });
  };
  const auto untouched = ended(ArchiveEnd::kUntouched);
  std::string why;            // why the batch did not run to its end
  std::string untouched_why;  // why it ran to its end and left archives as they were
  if (!started) {
    why = "DOSBox could not be started";
  } else if (!plat.StalledArchive().empty()) {
    why = "it made no progress for " + std::to_string(plat.StallSeconds()) + " seconds at " +
          plat.StalledArchive() +
          ", whose archiver may hang, and DOSBox was ended (the time is [runner] stall = in "
          "platform.ini)";
  } else if (status < 0) {
    why = "DOSBox was stopped before the batch had ended";
  } else if (status != 0) {
    why = "DOSBox ended with exit status " + std::to_string(status);
  } else if (untouched > 0) {
    untouched_why = WhyUntouched(plat.FileSystem(), results);
    if (untouched_why.empty()) {
      why =
          "DOSBox ended before the batch had reached every archive, or the batch could not "
          "make an archive's work folder";
    }
  }
  if (!untouched_why.empty()) {
    plat.ShowMessage("Archives untouched",
                     untouched_why + ". Make the folder writable, then drop them again.",
                     Severity::kError);
  }
  if (!why.empty()) {
    plat.ShowMessage("Batch not finished",
                     "The batch did not run to its end: " + why + "; " + std::to_string(untouched) +
                         " of " + std::to_string(results.size()) +
                         " archives are untouched. Drop them again once it is put right.",
                     Severity::kError);
  }
  // An archive that is nowhere any more is worse than one moved aside.
  const auto gone = ended(ArchiveEnd::kGone);
  if (why.empty() && gone > 0) {
    plat.ShowMessage("Archives gone",
                     std::to_string(gone) + " of " + std::to_string(results.size()) +
                         " archives are neither where they were, nor converted, nor in "
                         "\\VORLANX\\ERROR or \\VORLANX\\VIRUS: see the lines above",
                     Severity::kError);
  }
  EndRun(run);
  if (!why.empty() || !untouched_why.empty() || gone > 0) return kBatchNotToItsEnd;
  return ended(ArchiveEnd::kConverted) == static_cast<long>(results.size()) ? kDone
                                                                            : kSomeMovedAside;
}

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  return vorlanx::Main(argc, argv);
}
