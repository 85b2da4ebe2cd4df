// The run log and the error messages.
#pragma once

#include <string>

#include "core/run.h"

namespace vorlanx {

// Empties the log file and writes the start-up banner; keeps the start-up
// date for every line of the run. Nothing when the log is off.
void WriteLogBanner(Run& run);

// Appends one time-stamped line with `message`. Nothing when the log is
// off; a log file that cannot be opened loses the line without a report.
void WriteLogLine(Run& run, const std::string& message);

// Shows `message` under the title "Error"; a fatal one is first shown under
// the title "Aborting Vorlanx". The caller decides what happens next.
void ReportError(Platform& platform, const std::string& message, bool fatal = false);

}  // namespace vorlanx
