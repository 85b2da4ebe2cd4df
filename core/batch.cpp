#include "core/batch.h"

namespace vorlanx {

namespace {

// The header of every drop's batch: the work directories, then the change
// into the one that is extracted into and packed from.
static const char* const kBatchHeader[] = {
    "MD \\VORLANX", "MD \\VORLANX\\ERROR", "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP",
};

}  // namespace

bool WriteBatchHeader(Platform& platform) {
  auto bat = platform.Open(kBatchFile, "w+");
  if (!bat) return false;
  std::string header;
  for (const char* line : kBatchHeader) {
    if (!header.empty()) header += kCrLf;
    header += line;
  }
  bat->Write(header);
  return true;
}

void WriteBatchLine(Run& run, const std::string& first, const std::string& second,
                    const std::string& third, FollowUp follow_up, const std::string& moved) {
  auto bat = run.platform.Open(kBatchFile, "at");
  if (!bat) return;

  // The command line, always with both separating blanks.
  std::string line = kCrLf + first + " " + second + " " + third;

  // The follow-up line names the original archive, whatever the command
  // names. The scanners report a find with different exit codes: TBSCAN
  // with 4, the others with 1.
  const std::string archive = moved.empty() ? BatchPath(run.file.path) : moved;
  if (follow_up == FollowUp::kError) {
    line += kCrLf + ("@IF ERRORLEVEL == 1 MOVE " + archive + " \\VORLANX\\ERROR");
  } else if (follow_up == FollowUp::kVirus) {
    const char* level = run.settings.scanner == Scanner::kTbscan ? "4" : "1";
    line += kCrLf +
            (std::string("@IF ERRORLEVEL == ") + level + " MOVE " + archive + " \\VORLANX\\VIRUS");
  }

  bat->Write(line);
}

void WriteBatchText(Run& run, const std::string& text) {
  auto bat = run.platform.Open(kBatchFile, "at");
  if (bat) bat->Write(kCrLf + text);
}

}  // namespace vorlanx
