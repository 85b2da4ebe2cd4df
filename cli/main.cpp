// vorlanx-drop: the command-line front end. Handles its file arguments as
// one drop, the way the window handles files dropped on it; or only
// identifies files; or shows the settings a configuration gives.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/console_platform.h"
#include "cli/options.h"
#include "core/decisions.h"
#include "core/drop.h"
#include "core/run.h"
#include "host/folder_walk.h"
#include "host/os.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"

namespace vorlanx {
namespace {

constexpr char kUsageHead[] =
    "Usage: vorlanx-drop [OPTION]... FILE|FOLDER...\n"
    "       vorlanx-drop --identify [-r] FILE|FOLDER...\n"
    "       vorlanx-drop --show-settings [OPTION]...\n"
    "\n"
    "Converts DOS archives from one archiver's format to another's: writes the\n"
    "batch file \\THEBATCH.BAT on drive C: that extracts, optionally scans and\n"
    "re-packs each FILE as VORLANX.CFG says, deleting the original once its new\n"
    "archive exists, and starts it in DOSBox. The options change the\n"
    "configuration for this run only.\n"
    "\n"
    "Options:\n";

constexpr char kUsageMiddle[] =
    "\n"
    "A drop prints one line per FILE on standard output, what was decided and\n"
    "why (convert PKZIP2 -> ARJ C:\\IN\\DEMO.ZIP, skip not-an-archive ...),\n"
    "then N of M files go into the batch. With --wait, one line per archive:\n"
    "converted, moved-to-error, moved-to-virus, held, untouched or gone (then\n"
    "what else its holding folder holds, which is no original), and a summary.\n"
    "Messages go to standard error as TITLE: TEXT.\n"
    "\n"
    "Exit status:\n";

constexpr char kUsageTail[] =
    "\n"
    "A FILE that cannot be named as a DOS path on drive C: is refused with the\n"
    "reason (with --identify: its line shows 0 -).\n"
    "VORLANX.CFG is looked for in the working folder, on PATH, in\n"
    "$XDG_CONFIG_HOME/vorlanx (default ~/.config/vorlanx) and at the root of\n"
    "drive C:, in that order; the first found is used, and named on standard\n"
    "error. Drive C:, the DOS path and the DOSBox program are set in\n"
    "$XDG_CONFIG_HOME/vorlanx/platform.ini (default ~/.config/vorlanx/platform.ini),\n"
    "and so is how long --wait lets a batch go without progress before it ends\n"
    "DOSBox ([runner] stall = seconds, 600 unless set; 0: never).\n"
    "See the manual page vorlanx-drop(1).\n";

enum class Mode { Drop, Identify, ShowSettings };

struct Options {
  Mode mode = Mode::Drop;             // what to do
  bool run = true;                    // start the batch (not with --no-run)
  bool wait = false;                  // wait for it (--wait)
  bool quiet = false;                 // no lines on standard output (--quiet)
  bool recursive = false;             // a folder stands for the files under it (-r)
  std::vector<std::string> excludes;  // --exclude patterns, in order
  ConfigurationOverrides overrides;   // --config, --target, --scan/--no-scan, --log
  std::vector<std::string> files;     // the file and folder arguments, in order
};

using namespace cli;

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
    if (host.empty() || os::Writable(host)) continue;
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

void ShowHelp() {
  std::string text = kUsageHead;
  text += OptionsHelp();
  text += kUsageMiddle;
  text += ExitStatusHelp();
  text += kUsageTail;
  std::fputs(text.c_str(), stdout);
}

// The option `arg` names ("--target", "--target=ARJ", "-r"), or nullptr.
const Option* FindOption(const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  for (const Option& o : kOptions) {
    if (name == o.name || (*o.short_name && arg == o.short_name)) return &o;
  }
  return nullptr;
}

// The log's DOS path as --log gives it, upper-cased as a configuration
// line is; "" with `why` set when it cannot be one.
std::string LogPath(const std::string& value, std::string& why) {
  if (value.find('/') != std::string::npos || value.empty()) {
    why = "--log takes a DOS path on drive C:, such as C:\\RUN.LOG";
  } else if (value.size() >= 2 && value[1] == ':' && value[0] != 'C' && value[0] != 'c') {
    why = "--log takes a path on drive C:, the only drive the batch has";
  } else if (value.size() >= kLogFileSize) {
    why = "--log takes a path of at most " + std::to_string(kLogFileSize - 1) + " characters";
  }
  return why.empty() ? UpperCase(value) : std::string();
}

// The options of the command line into `opt`; a usage status when they
// cannot be taken, -1 when the program goes on, kDone after --help or
// --version.
int ParseOptions(int argc, char** argv, Options& opt) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      opt.files.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    const Option* o = FindOption(a);
    if (o == nullptr) return Usage("unknown option " + a);
    std::string value;
    const std::size_t eq = a.find('=');
    if (*o->value) {
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return Usage(std::string(o->name) + " needs a " + o->value);
      }
    } else if (eq != std::string::npos) {
      return Usage(std::string(o->name) + " takes no value");
    }
    std::string why;
    switch (o->id) {
      case OptionId::kConfig:
        if (value.empty()) return Usage("--config needs a FILE");
        opt.overrides.config_file = value;
        break;
      case OptionId::kTarget: {
        opt.overrides.target = TargetKind(value);
        if (opt.overrides.target == NOT_AN_ARCHIVE) {
          std::string words;
          for (const std::string& w : TargetWords()) (words += words.empty() ? "" : ", ") += w;
          return Usage("--target " + value + ": not a kind Vorlanx can make (" + words + ")");
        }
        break;
      }
      case OptionId::kScan:
        opt.overrides.scan = 1;
        break;
      case OptionId::kNoScan:
        opt.overrides.scan = 0;
        break;
      case OptionId::kLog:
        opt.overrides.log_file = LogPath(value, why);
        if (!why.empty()) return Usage(why);
        break;
      case OptionId::kRecursive:
        opt.recursive = true;
        break;
      case OptionId::kExclude:
        opt.excludes.push_back(value);
        break;
      case OptionId::kNoRun:
        opt.run = false;
        break;
      case OptionId::kWait:
        opt.wait = true;
        break;
      case OptionId::kQuiet:
        opt.quiet = true;
        break;
      case OptionId::kIdentify:
        opt.mode = Mode::Identify;
        break;
      case OptionId::kShowSettings:
        opt.mode = Mode::ShowSettings;
        break;
      case OptionId::kHelp:
        ShowHelp();
        return kDone;
      case OptionId::kVersion:
        std::printf("vorlanx-drop %s\n", VORLANX_VERSION);
        return kDone;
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
  return -1;
}

// True when the file named `path` on the command line is left out by an
// --exclude: its name or its path as given matches.
bool ExcludedByName(const std::string& path, const std::vector<std::string>& excludes) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string& pattern : excludes) {
    if (os::Matches(pattern, name, false) || os::Matches(pattern, path, true)) {
      return true;
    }
  }
  return false;
}

// The files the arguments stand for: each file as it is, each folder with
// -r as the files under it. Without -r a folder is dropped as it is, and
// the drop says why it cannot take it.
std::vector<std::string> FilesOfTheArguments(const Options& opt, Platform& plat) {
  std::vector<std::string> files;
  for (const std::string& arg : opt.files) {
    os::FileInfo st;
    if (!opt.recursive || !os::Info(arg, st) || st.kind != os::Kind::kFolder) {
      if (!ExcludedByName(arg, opt.excludes)) files.push_back(arg);
      continue;
    }
    FolderFiles under = FilesUnder(arg, opt.excludes);
    for (const std::string& problem : under.problems) {
      plat.ShowMessage("ERROR", problem, Severity::kError);
    }
    for (std::string& f : under.files) files.push_back(std::move(f));
  }
  return files;
}

// The configuration file's start-up note: which file is in use. With the
// built-in settings there is none (their DOS name, C:\VORLANX.CFG, is a
// full path on Windows).
void SayWhichConfiguration(const Options& opt, const Run& run) {
  if (opt.quiet || run.built_in_settings || !os::IsFullPath(run.settings.config_file)) return;
  std::fprintf(stderr, "Configuration: %s\n", run.settings.config_file.c_str());
}

int Main(int argc, char** argv) {
  os::PrepareProcess();
  // The arguments as UTF-8 (on Windows, from the wide command line).
  std::vector<std::string> args = os::CommandLine(argc, argv);
  std::vector<char*> arg_ptrs;
  for (std::string& a : args) arg_ptrs.push_back(a.data());
  arg_ptrs.push_back(nullptr);
  Options opt;
  if (const int status = ParseOptions(static_cast<int>(args.size()), arg_ptrs.data(), opt);
      status >= 0) {
    return status;
  }

  // The host's settings: drive C:, the DOS path, the runner.
  std::error_code cwd_error;
  std::string working_dir = os::TextOf(std::filesystem::current_path(cwd_error));
  if (cwd_error) working_dir = ".";
  if (!opt.overrides.config_file.empty() && !os::IsFullPath(opt.overrides.config_file)) {
    opt.overrides.config_file = working_dir + "/" + opt.overrides.config_file;
  }
  const PlatformSettingsLoad loaded = LoadPlatformSettings(PlatformSettingsPath(), working_dir);
  ConsolePlatform plat(loaded.values, opt.run, opt.wait, opt.quiet);
  // A configuration named for the run is a host path, as the search's are.
  if (!opt.overrides.config_file.empty())
    plat.FileSystem().AllowHostPath(opt.overrides.config_file);
  Run run(plat);
  // Only a batch that is to run needs DOSBox to mount drive C:.
  const StartChecks checks = HostStartChecks(loaded, plat, opt.mode == Mode::Drop && opt.run);

  switch (opt.mode) {
    case Mode::Identify:
      if (!AcceptHostSettings(plat, checks)) return kFailed;
      return Identify(run, FilesOfTheArguments(opt, plat));
    case Mode::ShowSettings:
      if (!AcceptHostSettings(plat, checks)) return kFailed;
      if (!ReadStartupConfiguration(run, opt.overrides)) return kFailed;
      SayWhichConfiguration(opt, run);
      ShowSettings(run.settings, loaded.values.verify);
      return kDone;
    case Mode::Drop:
      break;
  }

  // The start every front end makes; the drop takes over its batch lock.
  const std::vector<std::string> files = FilesOfTheArguments(opt, plat);
  if (files.empty()) {
    return Usage("no files to drop: the folders named hold none, or --exclude left out every one");
  }
  if (!StartRun(run, checks, opt.overrides)) return kFailed;
  SayWhichConfiguration(opt, run);
  plat.HoldFileMessages(true);
  const DropResult drop = HandleDrop(run, files);
  plat.HoldFileMessages(false);
  if (!drop.written) {
    EndRun(run);
    return kFailed;
  }
  Print(opt, std::to_string(drop.archives) + " of " + std::to_string(files.size()) +
                 " files go into the batch");
  if (drop.archives == 0) {
    plat.ShowMessage("Nothing to convert", NothingToConvert(plat.Counts()), Severity::kError);
    EndRun(run);
    return kNothingToConvert;
  }
  if (!opt.run) {
    // What a start would refuse, said now rather than when it is tried.
    std::string stops;
    for (const std::string& problem : plat.WhatWouldStopTheBatch()) {
      (stops += stops.empty() ? "" : "; ") += problem;
    }
    EndRun(run);
    if (stops.empty()) return kDone;
    plat.ShowMessage("Would not start",
                     "The batch was written, but a start would refuse it: " + stops + ".",
                     Severity::kError);
    return kWouldNotStart;
  }
  const bool started = drop.start.outcome == BatchStart::Outcome::kStarted;
  if (!opt.wait || (!started && plat.StartRefused())) {
    EndRun(run);
    return (opt.run && !started) ? kFailed : kDone;
  }

  // The batch's end, read from the drive before the tidy-up.
  const int status = started ? plat.WaitForBatch(ProgressOnTerminal()) : -1;
  GatherAfterBatch(plat);
  const std::vector<ArchiveResult> results = ReadEndResult(
      plat.FileSystem(), plat.Before(), run.settings.delete_originals, plat.ChecksConversions());
  DateVerifiedArchives(plat.FileSystem(), plat.Before(), results);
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
