#include "core/batch.h"

#include "core/state.h"
#include "shell/platform.h"

namespace vorlanx {

std::string BatchPath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

void WriteBat(const std::string& first, const std::string& second, const std::string& third,
              std::int16_t Type) {
  auto bat = platform().Open(kBatchFile, "at");
  if (!bat) return;

  // The command line, always with both separating blanks.
  std::string line = kCrLf + first + " " + second + " " + third;

  // The follow-up line names the dropped archive, whatever the command names.
  // The scanners report a find with different exit codes: TBSCAN with 4,
  // the others with 1.
  std::string Combined;
  const std::string archive = BatchPath(current.FullDropFile);
  if (Type == FOLLOW_ERROR) {
    Combined = "@IF ERRORLEVEL == 1 MOVE " + archive + " \\VORLANX\\ERROR";
  } else if (Type == FOLLOW_VIRUS) {
    const char* level = settings.VirusProgram == SCANNER_TBSCAN ? "4" : "1";
    Combined = std::string("@IF ERRORLEVEL == ") + level + " MOVE " + archive + " \\VORLANX\\VIRUS";
  }
  if (!Combined.empty()) line += kCrLf + Combined;

  bat->Write(line);
}

int RunBatch() {
  platform().WinExec(kBatchFile, SW_SHOWMINIMIZED);
  return 0;
}

}  // namespace vorlanx
