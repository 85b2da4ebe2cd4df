// The run log and the error messages.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/run.h"

namespace vorlanx {

// Empties the log file and writes the start-up banner; keeps the start-up
// date for every line of the run. Nothing when the log is off.
void WriteLogBanner(Run& run);

// Appends one time-stamped line with `message`. Nothing when the log is
// off; a log file that cannot be opened loses the line without a report.
void WriteLogLine(Run& run, const std::string& message);
// The same, the message made of `pieces` one after another.
void WriteLogLine(Run& run, std::initializer_list<std::string_view> pieces);

// Shows `message` under the title "Error"; a fatal one is first shown under
// the title "Aborting Vorlanx". The caller decides what happens next.
void ReportError(Platform& platform, const std::string& message, bool fatal = false);

}  // namespace vorlanx
