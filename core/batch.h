// The batch file: its header, and one command line at a time with the line
// that moves the dropped archive aside when the command fails.
#pragma once

#include <string>

#include "core/run.h"
#include "platform/text.h"

namespace vorlanx {

// What follows a command line.
enum class FollowUp {
  kNone,   // nothing
  kError,  // move the dropped archive into \VORLANX\ERROR on exit code 1 or more
  kVirus,  // move it into \VORLANX\VIRUS when the scanner reports a find
};

// Creates the batch file anew with its header; false when it cannot be
// created.
bool WriteBatchHeader(Platform& platform);

// Appends a line break, `first`, a blank, `second`, a blank, `third`, and
// the follow-up line, which moves `moved` (as it stands in the batch), by
// default the file in hand. A batch file that cannot be opened loses the
// line without a report.
void WriteBatchLine(Run& run, const std::string& first, const std::string& second,
                    const std::string& third, FollowUp follow_up, const std::string& moved = {});

// Appends a line break and `text` as it is.
void WriteBatchText(Run& run, const std::string& text);

}  // namespace vorlanx
