// The batch file: one command line at a time with the line that moves the
// dropped archive aside when the command fails, and its start.
#pragma once

#include <cstdint>
#include <string>

namespace vorlanx {

// The batch file, in the root of the current drive.
inline constexpr char kBatchFile[] = "\\THEBATCH.BAT";

// A DOS text line break.
inline constexpr char kCrLf[] = "\r\n";

// What follows a command line.
enum : std::int16_t {
  FOLLOW_NONE = 1,   // nothing
  FOLLOW_ERROR = 2,  // move the dropped archive into \VORLANX\ERROR on exit code 1 or more
  FOLLOW_VIRUS = 4,  // move it into \VORLANX\VIRUS when the scanner reports a find
};

// A path as it must stand in the batch file: every '%' doubled, since the
// command interpreter reads a single one as the start of a variable.
std::string BatchPath(const std::string& path);

// Appends a line break, `first`, a blank, `second`, a blank, `third`, and the
// follow-up line chosen by `Type`. A batch file that cannot be opened loses
// the line without a report.
void WriteBat(const std::string& first, const std::string& second, const std::string& third,
              std::int16_t Type);

// Starts the batch without waiting for it; returns 0 in every case.
int RunBatch();

}  // namespace vorlanx
