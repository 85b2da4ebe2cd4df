// The batch file: its header, and one command line at a time with the line
// that moves the dropped archive aside when the command fails.
#pragma once

#include <initializer_list>
#include <span>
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
// does not find keeps its name (the batch is then not started). A .BAT
// program is run with CALL: run by its name, it would end the batch. Every
// '%' of the result is doubled.
// The text stays with the batch in progress.
const std::string& BatchCommand(Run& run, std::string_view command);

// The program `command` runs, by the DOS path BatchCommand names it by (as
// written when the platform finds none, '%' not doubled, without CALL);
// "" for one of the interpreter's own commands or an empty command.
std::string BatchProgram(Run& run, std::string_view command);

// The lines below go to the batch file the drop holds open, gathered and
// handed to it in large pieces (or, without one, to the file opened for
// each line).

// One command line of the batch and the lines that follow it. The line is
// the command (as BatchCommand names it), a blank, the target, a blank and
// the arguments, always with both blanks. After the move into
// \VORLANX\ERROR, a jump to `end` when that move failed: the original is
// then still where the next lines would take it from. With `found_marker`,
// a failure (or a find) makes that folder before the move into
// \VORLANX\ERROR (or \VORLANX\VIRUS), and a jump to `end` follows whenever
// it is there: the failure ends the archive's lines even when its move
// failed, and no line has to look for the moved file in the folder it left,
// which DOSBox lists whole for every test.
struct BatchLine {
  std::string_view command;         // the program with its switches, "@" in front or not
  std::string_view target = {};     // what it works on, mostly an archive's path
  std::string_view arguments = {};  // what follows: files, a redirection, a switch, a blank
  // The placeholders of target and arguments; none: they stand as they are.
  std::span<const Placeholder> fill = {};
  std::string_view only_if_exists = {};  // a file the line runs only while it is there; "": always
  FollowUp follow_up = FollowUp::kNone;  // the line that moves the original when the command fails
  std::string_view end = {};             // the label a failed follow-up move or a find jumps to
  std::string_view found_marker = {};    // the folder a failure or a find makes as its mark
};

// Appends a line break, `line` and its follow-up lines. After a called .BAT,
// which may have changed the drive or folder, the batch first goes back to
// the archive's drive and its root. A line that cannot be written marks the
// batch as not whole.
void WriteBatchLine(Run& run, const BatchLine& line);

// Appends a line break and `text` as it is, or the pieces one after
// another; a failure marks the batch as not whole.
void WriteBatchText(Run& run, std::string_view text);
void WriteBatchText(Run& run, std::initializer_list<std::string_view> pieces);

// Hands the lines gathered so far to the open batch file; a failure marks
// the batch as not whole. Before the file is flushed and closed.
void WritePendingBatchLines(Run& run);

}  // namespace vorlanx
