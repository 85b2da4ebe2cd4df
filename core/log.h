// The run log and the error boxes.
#pragma once

#include <cstdint>
#include <string>

namespace vorlanx {

// Empties the log file and writes the start-up banner; keeps the start-up
// date for every line of the run. Nothing when the log is off.
void LogBanner();

// Appends one time-stamped line with `msg`. Nothing when the log is off; a
// log file that cannot be opened loses the line without a report.
void LogWrite(const std::string& msg);

// Shows `msg` in an error box owned by the main window; a fatal message is
// first shown under the title "Aborting Vorlanx". Returns to the caller.
void ErrorMsg(const std::string& msg, std::int16_t fatal);

// Abort hook called after the box of a fatal message; takes no action.
void ExitOut();

}  // namespace vorlanx
