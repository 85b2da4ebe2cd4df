// The command line of vorlanx-drop, made once: the options, what each
// does and the exit statuses. The parser, --help, the manual page, the
// README's table and the shell completion are all made from these tables,
// so none of them can tell another story.
#pragma once

#include <string>
#include <vector>

#include "archivers/archivers.h"

namespace vorlanx::cli {

// What an option does, for the parser's switch.
enum class OptionId {
  kConfig,
  kTarget,
  kScan,
  kNoScan,
  kLog,
  kRecursive,
  kExclude,
  kNoRun,
  kWait,
  kQuiet,
  kIdentify,
  kShowSettings,
  kHelp,
  kVersion,
};

// One option a line. Columns: what it does; its short form ("" for none);
// its long form; the name of the value it takes ("" for none; the value
// follows as the next argument or after "="); what the completion offers
// for that value ("file", "kind" or ""); and what it does, in sentences,
// wrapped where it is shown.
struct Option {
  OptionId id;
  const char* short_name;
  const char* name;
  const char* value;
  const char* completes;
  const char* text;
};

inline constexpr Option kOptions[] = {
    {OptionId::kConfig, "", "--config", "FILE", "file",
     "read the configuration from FILE instead of searching for VORLANX.CFG"},
    {OptionId::kTarget, "", "--target", "KIND", "kind",
     "make the new archives as KIND (ARJ, LHA, ZIP, ...: a kind's word or the extension of the "
     "archives it makes), whatever the configuration's ARCHIVE line says"},
    {OptionId::kScan, "", "--scan", "", "", "scan each archive's files with the virus scanner"},
    {OptionId::kNoScan, "", "--no-scan", "", "", "do not scan, whatever the configuration says"},
    {OptionId::kLog, "", "--log", "FILE", "",
     "write the log to FILE, a DOS path on drive C: such as C:\\RUN.LOG"},
    {OptionId::kRecursive, "-r", "--recursive", "", "",
     "a FOLDER stands for the files under it, folders below included, in name order"},
    {OptionId::kExclude, "", "--exclude", "PATTERN", "",
     "leave out the files and folders whose name, or path below a FOLDER, matches the shell "
     "pattern PATTERN (may be given more than once)"},
    {OptionId::kNoRun, "", "--no-run", "", "",
     "write the batch file and check it as a start would (every program it names, MOVE.COM, "
     "DOSBox), do not start it"},
    {OptionId::kWait, "", "--wait", "", "",
     "wait for the batch to end, then print what became of each archive (on a terminal, show "
     "how far it is)"},
    {OptionId::kQuiet, "", "--quiet", "", "", "print no line per file and no end result"},
    {OptionId::kIdentify, "", "--identify", "", "",
     "only identify each FILE: one line CODE WORD PATH"},
    {OptionId::kShowSettings, "", "--show-settings", "", "",
     "print the settings in force, the other options' changes included, as JSON"},
    {OptionId::kHelp, "-h", "--help", "", "", "show this text"},
    {OptionId::kVersion, "", "--version", "", "", "show the version"},
};

// The exit statuses, one a line: the status and when it is given.
struct ExitStatus {
  int code;
  const char* text;
};

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kSomeMovedAside = 3;
inline constexpr int kBatchNotToItsEnd = 4;
inline constexpr int kNothingToConvert = 5;
inline constexpr int kWouldNotStart = 6;

inline constexpr ExitStatus kExitStatuses[] = {
    {kDone,
     "done: the batch written and started (with --no-run: written, and nothing would stop it); "
     "with --wait, every archive was converted"},
    {kFailed,
     "the drop was refused, or the batch could not be written whole, or it was not started: a "
     "program it names is missing, MOVE.COM is missing, DOSBox cannot mount drive C:, no folder "
     "outside drive C: for its copy (without --wait also: DOSBox could not be started at all); "
     "or the configuration file named with --config cannot be read"},
    {kUsage, "bad usage"},
    {kSomeMovedAside,
     "with --wait: the batch ran to its end, but not every archive was converted (some moved to "
     "ERROR or VIRUS, or held)"},
    {kBatchNotToItsEnd,
     "with --wait: the batch did not run to its end (DOSBox failed to start, ended early or was "
     "killed, made no progress for the stall time and was ended, or archives were left "
     "untouched), or an archive is gone: neither its original nor its new archive is anywhere"},
    {kNothingToConvert,
     "no FILE goes into the batch; nothing was started (the batch file holds only its header)"},
    {kWouldNotStart,
     "with --no-run: the batch was written, but a start would refuse it (a program it names is "
     "missing, MOVE.COM or DOSBox cannot be found); the message says what is missing"},
};

// The kind --target names: a kind's word ("ARJ", "PKZIP2", any case) or
// the extension of the archives it makes ("ZIP", "LZH": the first kind in
// code order that makes it); only kinds the batch can make. NOT_AN_ARCHIVE
// for any other.
ArchiveKind TargetKind(const std::string& word);
// Every word TargetKind takes, the kinds' words first.
std::vector<std::string> TargetWords();

// `text` wrapped into lines of at most `width` characters, its first line
// begun at column `indent` too (the caller writes what stands before it),
// each other begun with `indent` blanks; words are never broken.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent);

// The option as --help shows it: "-r, --recursive", "--target KIND".
std::string OptionLabel(const Option& option);

// The options and exit statuses as --help shows them, each wrapped to 79
// columns.
std::string OptionsHelp();
std::string ExitStatusHelp();

}  // namespace vorlanx::cli
