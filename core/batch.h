// The batch file: its header, and one command line at a time with the line
// that moves the dropped archive aside when the command fails.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/run.h"
#include "platform/text.h"

namespace vorlanx {

// What follows a command line.
enum class FollowUp {
  kNone,   // nothing
  kError,  // move the dropped archive into \VORLANX\ERROR on exit code 1 or more
  kVirus,  // move it into \VORLANX\VIRUS when the scanner reports a find
};

// Creates the batch file anew and writes its header; the open file, or
// none when it cannot be created or written.
std::unique_ptr<File> CreateBatch(Platform& platform);

// `command` (a program with its switches, "@" in front or not) as the batch
// is to name it: the program, unless it is one of the interpreter's own
// commands, by the full DOS path the platform finds it at, so that no file
// the archive brought along can stand in for it. A program the platform
// does not find keeps its name (the batch is then not started). Every '%'
// of the result is doubled.
// The text stays with the batch in progress.
const std::string& BatchCommand(Run& run, std::string_view command);

// The lines below go to the batch file the drop holds open, gathered and
// handed to it in large pieces (or, without one, to the file opened for
// each line).
//
// Appends a line break, `first` (as BatchCommand gives it), a blank,
// `second`, a blank, `third`, and the follow-up line, which moves `moved`
// (as it stands in the batch), by default the file in hand. After the move
// into \VORLANX\ERROR, a jump to `end` when that move failed: the original
// is then still where the next lines would take it from. With
// `found_marker`, a find makes that folder before the move into
// \VORLANX\VIRUS, and a jump to `end` follows whenever it is there: a find
// ends the archive's lines even when its move failed. A line that cannot
// be written marks the batch as not whole.
void WriteBatchLine(Run& run, std::string_view first, std::string_view second,
                    std::string_view third, FollowUp follow_up, std::string_view moved = {},
                    std::string_view end = {}, std::string_view found_marker = {});

// Appends a line break and `text` as it is, or the pieces one after
// another; a failure marks the batch as not whole.
void WriteBatchText(Run& run, std::string_view text);
void WriteBatchText(Run& run, std::initializer_list<std::string_view> pieces);

// Hands the lines gathered so far to the open batch file; a failure marks
// the batch as not whole. Before the file is flushed and closed.
void WritePendingBatchLines(Run& run);

}  // namespace vorlanx
