#include "core/commands.h"

#include <string>

#include "core/batch.h"
#include "core/log.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

// The log messages of the extraction and the creation step. The second
// keeps its closing blank.
constexpr char kUncompressing[] = "Uncompressing %s";
constexpr char kCreating[] = "Creating New Archive %s ";

// One comment line, written without a follow-up line: the switch that asks
// for it, the comment style it belongs to, and the three parts. Their "%s"
// take, left to right across the second and third parts, the new archive's
// path and then the comment file. The lines are tested in this order, so a
// comment is stripped before the new one is set. NUL gives both archivers
// an empty comment.
struct CommentLine {
  bool Settings::*when;
  CommentStyle style;
  const char* first;
  const char* second;
  const char* third;
};
static const CommentLine kCommentLines[] = {
    {&Settings::strip_comment, CommentStyle::kPkzip, "@PKZIP -z", "%s", "< NUL"},
    {&Settings::strip_comment, CommentStyle::kArj, "@ARJ.EXE c", "%s", "-zNUL"},
    {&Settings::add_comment, CommentStyle::kPkzip, "@PKZIP -z", "%s < %s", " "},
    {&Settings::add_comment, CommentStyle::kArj, "@ARJ.EXE c", "%s", "-z%s"},
};

}  // namespace

void WriteExtraction(Run& run) {
  // The log notes the step for every archive, also one nothing can extract.
  WriteLogLine(run, FillIn(kUncompressing, {run.file.base}));

  if (!CanExtract(run.file.kind)) return;
  const CommandLine& line = FindArchiver(run.file.kind)->extraction;
  const std::string archive = BatchPath(run.file.base);
  WriteBatchLine(run, line.program, FillIn(line.second, {archive}), FillIn(line.third, {archive}),
                 FollowUp::kError);
}

void WriteScan(Run& run) {
  WriteBatchLine(run, BatchPath(run.settings.scanner_program), run.settings.scanner_switches, " ",
                 FollowUp::kVirus);
}

void WriteRepacking(Run& run, const Repacking& repacking) {
  WriteLogLine(run, FillIn(kCreating, {run.file.base}));

  const Archiver* target = FindArchiver(run.settings.target);
  if (target == nullptr) return;

  // The creation line or lines of the target. After each, a failure has
  // moved the original aside and the archive's lines end: the next line
  // (the self-extracting LHA target's deletion of its intermediate archive
  // among them) runs only after a success.
  const std::string archive = BatchPath(run.file.base);
  for (const CommandLine& line : target->creation) {
    if (line.program == nullptr) break;
    WriteBatchLine(run, line.program, FillIn(line.second, {archive}), FillIn(line.third, {archive}),
                   FollowUp::kError, repacking.original);
    WriteBatchText(run, "@IF NOT EXIST " + repacking.original + " GOTO " + repacking.end);
  }

  // The comment lines of the target's style.
  const std::string comment = BatchPath(run.settings.comment_file);
  for (const CommentLine& line : kCommentLines) {
    if (!(run.settings.*line.when) || line.style != target->comments) continue;
    std::size_t next = 0;
    const std::string second = FillIn(line.second, {archive, comment}, next);
    const std::string third = FillIn(line.third, {archive, comment}, next);
    WriteBatchLine(run, line.first, second, third, FollowUp::kNone);
  }
}

}  // namespace vorlanx
