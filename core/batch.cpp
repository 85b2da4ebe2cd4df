#include "core/batch.h"

#include <algorithm>
#include <string_view>

namespace vorlanx {

namespace {

// The header of every drop's batch: the work directories, then the change
// into the one that is extracted into and packed from.
static const char* const kBatchHeader[] = {
    "MD \\VORLANX", "MD \\VORLANX\\ERROR", "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP",
};

// The interpreter's own commands that the batch uses: no program to find.
static const char* const kInternalCommands[] = {"CD", "DEL", "GOTO", "IF", "MD", "RD"};

// Appends a line break and `text` to the batch; false when not all of it
// was written.
bool AppendLine(Run& run, std::string_view text) {
  bool written = false;
  const auto write = [&](File& bat) {
    return bat.Write(kCrLf, sizeof kCrLf - 1) && bat.Write(text.data(), text.size());
  };
  if (run.batch.file) {
    written = write(*run.batch.file);
  } else {
    auto bat = run.platform.Open(kBatchFile, "at");
    written = bat && write(*bat) && bat->Flush();
  }
  if (!written) run.batch.whole = false;
  return written;
}

// The command as the batch writes it: its program found along the DOS
// PATH, '%' doubled.
std::string CommandText(Run& run, const std::string& command) {
  const std::size_t start = command.find_first_not_of("@ ");
  if (start == std::string::npos) return BatchPath(command);
  const std::size_t end = std::min(command.find(' ', start), command.size());
  const std::string_view program = std::string_view(command).substr(start, end - start);
  for (const char* internal : kInternalCommands) {
    if (SameIgnoringCase(program, internal)) return BatchPath(command);
  }
  // Each program is looked up once per batch.
  std::string key = UpperCase(std::string(program));
  auto found = run.batch.programs.find(key);
  if (found == run.batch.programs.end()) {
    std::string path = run.platform.LocateProgram(std::string(program));
    if (path.empty()) path = program;
    found = run.batch.programs.emplace(std::move(key), std::move(path)).first;
  }
  std::string line;
  line.reserve(command.size() + found->second.size());
  line.append(command, 0, start);
  line += found->second;
  line.append(command, end);
  return BatchPath(line);
}

}  // namespace

std::unique_ptr<File> CreateBatch(Platform& platform) {
  auto bat = platform.Open(kBatchFile, "w+");
  if (!bat) return nullptr;
  std::string header;
  for (const char* line : kBatchHeader) {
    if (!header.empty()) header += kCrLf;
    header += line;
  }
  if (!bat->Write(header) || !bat->Flush()) return nullptr;
  return bat;
}

std::string BatchCommand(Run& run, const std::string& command) {
  // A program named alone, as most lines of a batch begin, is written the
  // same way throughout the batch.
  const auto known = run.batch.commands.find(command);
  if (known != run.batch.commands.end()) return known->second;
  std::string text = CommandText(run, command);
  if (command.find(' ') == std::string::npos) run.batch.commands.emplace(command, text);
  return text;
}

void WriteBatchLine(Run& run, const std::string& first, const std::string& second,
                    const std::string& third, FollowUp follow_up, const std::string& moved,
                    const std::string& end) {
  // The command line, always with both separating blanks.
  std::string line = BatchCommand(run, first) + " " + second + " " + third;

  // The follow-up line names the original archive, whatever the command
  // names. The scanners report a find with different exit codes: TBSCAN
  // with 4, the others with 1.
  const std::string archive = moved.empty() ? BatchPath(run.file.path) : moved;
  if (follow_up == FollowUp::kError) {
    line += kCrLf + ("@IF ERRORLEVEL == 1 " + BatchCommand(run, "MOVE") + " " + archive +
                     " \\VORLANX\\ERROR");
    // The level is the command's (below 1) when the move did not run, the
    // move's when it did: 1 only when the move failed.
    if (!end.empty()) line += kCrLf + ("@IF ERRORLEVEL == 1 GOTO " + end);
  } else if (follow_up == FollowUp::kVirus) {
    const char* level = run.settings.scanner == Scanner::kTbscan ? "4" : "1";
    line += kCrLf + (std::string("@IF ERRORLEVEL == ") + level + " " + BatchCommand(run, "MOVE") +
                     " " + archive + " \\VORLANX\\VIRUS");
  }
  AppendLine(run, line);
}

void WriteBatchText(Run& run, const std::string& text) {
  AppendLine(run, text);
}

}  // namespace vorlanx
