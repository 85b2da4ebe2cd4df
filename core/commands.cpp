#include "core/commands.h"

#include <string>
#include <string_view>

#include "core/batch.h"
#include "core/log.h"
#include "core/work_folders.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

// The log messages of the extraction and the creation step, each the
// text before the archive's path and the text after it. The second keeps
// its closing blank.
constexpr std::string_view kUncompressing[] = {"Uncompressing ", ""};
constexpr std::string_view kCreating[] = {"Creating New Archive ", " "};

// One comment line, written without a follow-up line: the switch that asks
// for it, the comment style it belongs to, and the three parts. Their "%s"
// take, left to right across the second and third parts, the new archive's
// path and then the file the comment is read from: the comment file, or,
// to strip the comment, an empty file of the program's own (DOSBox's NUL
// reads as endless zero bytes, not as an empty file). The lines are tested
// in this order, so a comment is stripped before the new one is set. Each
// line is written behind a test that its file is there.
struct CommentLine {
  bool Settings::*when;
  bool BatchInProgress::*usable;
  CommentStyle style;
  const char* first;
  const char* second;
  const char* third;
};
static const CommentLine kCommentLines[] = {
    {&Settings::strip_comment, &BatchInProgress::strip_comment, CommentStyle::kPkzip, "PKZIP -z",
     "%s", "< %s"},
    {&Settings::strip_comment, &BatchInProgress::strip_comment, CommentStyle::kArj, "ARJ.EXE c",
     "%s", "-z%s"},
    {&Settings::add_comment, &BatchInProgress::add_comment, CommentStyle::kPkzip, "PKZIP -z",
     "%s < %s", " "},
    {&Settings::add_comment, &BatchInProgress::add_comment, CommentStyle::kArj, "ARJ.EXE c", "%s",
     "-z%s"},
};

// `pattern` with its "%s" filled in by `value`: the value itself when the
// pattern is just "%s", as most are; else made in `made`.
std::string_view Filled(std::string_view pattern, std::string_view value, std::string& made) {
  if (pattern == "%s") return value;
  made = FillIn(pattern, {value});
  return made;
}

}  // namespace

void WriteExtraction(Run& run, const std::string& end) {
  // The log notes the step for every archive, also one nothing can extract.
  WriteLogLine(run, {kUncompressing[0], run.file.base, kUncompressing[1]});

  if (!CanExtract(run.file.kind)) return;
  // The archive is named with its extension: an extractor given the name
  // without one adds its own default extension and opens another file.
  const CommandLine& line = FindArchiver(run.file.kind)->extraction;
  std::string made;
  const std::string_view archive = BatchPathView(run.file.path, made);
  std::string second, third;
  WriteBatchLine(run, line.program, Filled(line.second, archive, second),
                 Filled(line.third, archive, third), FollowUp::kError, {}, end);
}

void WriteScan(Run& run, const std::string& found_marker, const std::string& end) {
  WriteBatchLine(run, run.settings.scanner_program, run.settings.scanner_switches, " ",
                 FollowUp::kVirus, {}, end, found_marker);
}

void WriteRepacking(Run& run, const Repacking& repacking) {
  WriteLogLine(run, {kCreating[0], run.file.base, kCreating[1]});

  const Archiver* target = FindArchiver(run.settings.target);
  if (target == nullptr) return;

  // The creation line or lines of the target. After each, a failure has
  // moved the original aside and the archive's lines end: the next line
  // (the self-extracting LHA target's deletion of its intermediate archive
  // among them) runs only after a success.
  const std::string archive = BatchPath(run.file.base);
  for (const CommandLine& line : target->creation) {
    if (line.program == nullptr) break;
    std::string second, third;
    WriteBatchLine(run, line.program, Filled(line.second, archive, second),
                   Filled(line.third, archive, third), FollowUp::kError, repacking.original,
                   repacking.end);
    WriteBatchText(run, {"@IF NOT EXIST ", repacking.original, " GOTO ", repacking.end});
  }

  // The comment lines of the target's style, where their file can be read.
  for (const CommentLine& line : kCommentLines) {
    if (!(run.settings.*line.when) || !(run.batch.*line.usable)) continue;
    if (line.style != target->comments) continue;
    const std::string source =
        BatchPath(line.when == &Settings::add_comment ? run.settings.comment_file
                                                      : std::string(kEmptyCommentFile));
    std::size_t next = 0;
    const std::string second = FillIn(line.second, {archive, source}, next);
    const std::string third = FillIn(line.third, {archive, source}, next);
    // The line runs only while its file is there: DOSBox reads the keyboard
    // for a "<" from a missing file, and the batch would wait for ever.
    WriteBatchText(
        run, {"@IF EXIST ", source, " ", BatchCommand(run, line.first), " ", second, " ", third});
  }
}

}  // namespace vorlanx
