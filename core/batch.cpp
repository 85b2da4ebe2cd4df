#include "core/batch.h"

#include <algorithm>
#include <string_view>

#include "core/work_folders.h"

namespace vorlanx {

namespace {

// How much of the batch is gathered before it is handed to the open file:
// a drop of thousands of archives writes its lines in a few large pieces.
constexpr std::size_t kPendingLimit = 64 * 1024;

// Appends a line break and the pieces to the batch: gathered for the open
// batch file, else written at once.
void AppendLine(Run& run, std::initializer_list<std::string_view> pieces) {
  TextBuffer& line = run.batch.file ? run.batch.pending : run.batch.line;
  if (!run.batch.file) line.Clear();
  line.AppendLine(pieces);
  if (run.batch.file) {
    if (line.Size() >= kPendingLimit) WritePendingBatchLines(run);
    return;
  }
  auto bat = run.platform.Open(kBatchFile, "at");
  const std::string_view text = line.View();
  if (!(bat && bat->Write(text.data(), text.size()) && bat->Flush())) run.batch.whole = false;
}

// Where the batch runs `program` from: the DOS path the platform finds it
// at, or its name as written when it finds none. Each program is looked up
// once per batch.
const std::string& LocatedProgram(Run& run, std::string_view program) {
  std::string key = UpperCase(std::string(program));
  auto found = run.batch.programs.find(key);
  if (found == run.batch.programs.end()) {
    std::string path = run.platform.LocateProgram(std::string(program));
    if (path.empty()) path = program;
    found = run.batch.programs.emplace(std::move(key), std::move(path)).first;
  }
  return found->second;
}

// The program a command names: its first word after any "@" and blanks.
std::string_view ProgramWord(std::string_view command) {
  const std::size_t start = command.find_first_not_of("@ ");
  if (start == std::string_view::npos) return {};
  return command.substr(start, std::min(command.find(' ', start), command.size()) - start);
}

// True for a program named as a .BAT file.
bool IsBatchFileName(std::string_view path) {
  return path.size() >= 4 && SameIgnoringCase(path.substr(path.size() - 4), ".BAT");
}

// The command as the batch writes it: its program found along the DOS
// PATH, '%' doubled, a .BAT called.
BatchCommandText CommandText(Run& run, std::string_view command) {
  const std::size_t start = command.find_first_not_of("@ ");
  if (start == std::string::npos) return {.text = DoublePercents(command)};
  const std::size_t end = std::min(command.find(' ', start), command.size());
  const std::string_view program = command.substr(start, end - start);
  if (IsInterpreterCommand(program)) return {.text = DoublePercents(command)};
  const std::string& path = LocatedProgram(run, program);
  const bool calls_batch = IsBatchFileName(path);
  std::string line;
  line.reserve(command.size() + path.size() + 5);
  line.append(command, 0, start);
  // A batch file run by its name takes the place of this one, which then
  // ends: CALL runs it and comes back to the next line.
  if (calls_batch) line += "CALL ";
  line += path;
  line.append(command, end);
  return {.text = DoublePercents(line), .calls_batch = calls_batch};
}

// `pattern` with the placeholders of `fill`: the pattern itself when it has
// none, as most parts have; else made in `made`.
std::string_view Filled(std::string_view pattern, std::span<const Placeholder> fill,
                        std::string& made) {
  if (fill.empty() || pattern.find('$') == std::string_view::npos) return pattern;
  made = FillPlaceholders(pattern, fill);
  return made;
}

}  // namespace

std::unique_ptr<File> CreateBatch(Platform& platform) {
  auto bat = platform.Open(kBatchFile, "w+");
  if (!bat) return nullptr;
  // The work directories, then the change into the one that is extracted
  // into and packed from.
  std::string header;
  for (const char* folder : kBatchWorkFolders) {
    (header += "MD ") += std::string(folder) + kCrLf;
    // The check tool's folder, in the program's own, once that is made.
    if (folder == kVirusFolder && platform.ChecksConversions()) {
      (header += "MD ") += std::string(kCheckFolder) + kCrLf;
    }
  }
  (header += "CD ") += kExtractionRoot;
  if (!bat->Write(header) || !bat->Flush()) return nullptr;
  return bat;
}

void WritePendingBatchLines(Run& run) {
  const std::string_view pending = run.batch.pending.View();
  if (pending.empty()) return;
  if (!run.batch.file || !run.batch.file->Write(pending.data(), pending.size())) {
    run.batch.whole = false;
  }
  run.batch.pending.Clear();
}

std::string BatchProgram(Run& run, std::string_view command) {
  const std::string_view program = ProgramWord(command);
  if (program.empty() || IsInterpreterCommand(program)) return {};
  return LocatedProgram(run, program);
}

namespace {

// The batch's commands are the configuration's and the program's own, a
// handful: each is worked out once per batch.
const BatchCommandText& KnownCommand(Run& run, std::string_view command) {
  auto known = run.batch.commands.find(command);
  if (known == run.batch.commands.end()) {
    known = run.batch.commands.emplace(std::string(command), CommandText(run, command)).first;
  }
  return known->second;
}

}  // namespace

const std::string& BatchCommand(Run& run, std::string_view command) {
  return KnownCommand(run, command).text;
}

void WriteBatchLine(Run& run, const BatchLine& line) {
  // The command line, always with both separating blanks.
  std::string target_made, arguments_made;
  const std::string_view target = Filled(line.target, line.fill, target_made);
  const std::string_view arguments = Filled(line.arguments, line.fill, arguments_made);
  const BatchCommandText& known = KnownCommand(run, line.command);
  const std::string& command = known.text;
  if (line.only_if_exists.empty()) {
    AppendLine(run, {command, " ", target, " ", arguments});
  } else {
    AppendLine(run, {"@IF EXIST ", line.only_if_exists, " ", command, " ", target, " ", arguments});
  }
  // A called .BAT may change the drive or its folder (a wrapper's own "C:"
  // and "CD"): the batch goes back to the archive's drive and its root, where
  // the lines after it work. DOSBox's drive change and CD leave ERRORLEVEL
  // as the wrapper left it, for the follow-up below.
  if (known.calls_batch) {
    AppendLine(run, {kExtractionDrive});
    AppendLine(run, {"CD \\"});
  }

  // The follow-up line names the original archive, whatever the command
  // names, and the folders it moves into by drive C:, as the command runs
  // on the archive's own drive. The scanners report a find with different
  // exit codes: TBSCAN with 4, the others with 1.
  std::string made;
  const std::string_view archive = DoublePercentsView(run.file.path, made);
  if (line.follow_up == FollowUp::kError) {
    // MD leaves the level as it is.
    if (!line.found_marker.empty()) {
      AppendLine(run, {"@IF ERRORLEVEL == 1 MD ", line.found_marker});
    }
    AppendLine(run, {"@IF ERRORLEVEL == 1 ", BatchCommand(run, "MOVE"), " ", archive, " ",
                     kWorkDrive, run.batch.error_folder});
    // The level is the command's (below 1) when the move did not run, the
    // move's when it did: 1 only when the move failed.
    if (!line.end.empty()) AppendLine(run, {"@IF ERRORLEVEL == 1 GOTO ", line.end});
    if (!line.found_marker.empty() && !line.end.empty()) {
      AppendLine(run, {"@IF EXIST ", line.found_marker, "\\NUL GOTO ", line.end});
    }
  } else if (line.follow_up == FollowUp::kVirus) {
    const char* level = run.settings.scanner == Scanner::kTbscan ? "4" : "1";
    // The move's own level cannot tell a failed move from a scanner's
    // level below a find (TBSCAN's 1 to 3): the find leaves a folder as its
    // mark instead. MD leaves the level as it is.
    if (!line.found_marker.empty()) {
      AppendLine(run, {"@IF ERRORLEVEL == ", level, " MD ", line.found_marker});
    }
    AppendLine(run, {"@IF ERRORLEVEL == ", level, " ", BatchCommand(run, "MOVE"), " ", archive, " ",
                     kWorkDrive, kVirusFolder});
    if (!line.found_marker.empty() && !line.end.empty()) {
      AppendLine(run, {"@IF EXIST ", line.found_marker, "\\NUL GOTO ", line.end});
    }
  }
}

void WriteBatchText(Run& run, std::string_view text) {
  AppendLine(run, {text});
}

void WriteBatchText(Run& run, std::initializer_list<std::string_view> pieces) {
  AppendLine(run, pieces);
}

}  // namespace vorlanx
