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

// The comment lines of a target, in the order they are written: a comment
// is stripped before the new one is set. Columns: the switch that asks for
// it, what says its file can be read, the target's line, and the file the
// comment is read from (the comment file, or, to strip the comment, an
// empty file of the program's own).
struct CommentLine {
  bool Settings::*when;
  bool BatchInProgress::*usable;
  CommandLine Archiver::*line;
  std::string Settings::*file;  // nullptr: kEmptyCommentFile
};
static const CommentLine kCommentLines[] = {
    {&Settings::strip_comment, &BatchInProgress::strip_comment, &Archiver::strip_comment, nullptr},
    {&Settings::add_comment, &BatchInProgress::add_comment, &Archiver::add_comment,
     &Settings::comment_file},
};

// `path` as the archive's lines name it: one from the root of a drive with
// drive C:'s letter, as they run on the archive's own drive.
std::string OnWorkDrive(const std::string& path) {
  return path.starts_with('\\') ? kWorkDrive + path : path;
}

}  // namespace

void WriteExtraction(Run& run, const std::string& end, const std::string& failed_marker) {
  // The log notes the step for every archive, also one nothing can extract.
  WriteLogLine(run, {kUncompressing[0], run.file.base, kUncompressing[1]});

  if (!CanExtract(run.file.kind)) return;
  // The archive is named with its extension: an extractor given the name
  // without one adds its own default extension and opens another file.
  const CommandLine& line = FindArchiver(run.file.kind)->extraction;
  std::string made;
  const Placeholder fill[] = {{kArchivePlaceholder, DoublePercentsView(run.file.path, made)}};
  WriteBatchLine(run, {.command = line.program,
                       .target = line.second,
                       .arguments = line.third,
                       .fill = fill,
                       .follow_up = FollowUp::kError,
                       .end = end,
                       .found_marker = failed_marker});
}

void WriteScan(Run& run, const std::string& found_marker, const std::string& end) {
  // The scanner's texts are the configuration's, written as they are.
  WriteBatchLine(run, {.command = run.settings.scanner_program,
                       .target = run.settings.scanner_switches,
                       .arguments = " ",
                       .follow_up = FollowUp::kVirus,
                       .end = end,
                       .found_marker = found_marker});
}

void WriteRepacking(Run& run, const Repacking& repacking) {
  WriteLogLine(run, {kCreating[0], run.file.base, kCreating[1]});

  const Archiver* target = FindArchiver(run.settings.target);
  if (target == nullptr) return;

  // The creation line or lines of the target. After each, a failure has
  // moved the original aside and the archive's lines end: the next line
  // (the self-extracting LHA target's deletion of its intermediate archive
  // among them) runs only after a success.
  const std::string archive = DoublePercents(run.file.base);
  for (const CommandLine& line : target->creation) {
    if (line.program == nullptr) break;
    const Placeholder fill[] = {{kArchivePlaceholder, archive}};
    WriteBatchLine(run, {.command = line.program,
                         .target = line.second,
                         .arguments = line.third,
                         .fill = fill,
                         .follow_up = FollowUp::kError,
                         .moved = repacking.original,
                         .end = repacking.end,
                         .found_marker = repacking.failed_marker});
    if (repacking.failed_marker.empty()) {
      WriteBatchText(run, {"@IF NOT EXIST ", repacking.original, " GOTO ", repacking.end});
    }
  }

  // The target's comment lines, where their file can be read. Each runs
  // only while its file is there: DOSBox reads the keyboard for a "<" from
  // a missing file, and the batch would wait for ever.
  for (const CommentLine& comment : kCommentLines) {
    const CommandLine& line = target->*comment.line;
    if (!(run.settings.*comment.when) || !(run.batch.*comment.usable)) continue;
    if (line.program == nullptr) continue;
    const std::string source = DoublePercents(OnWorkDrive(
        comment.file != nullptr ? run.settings.*comment.file : std::string(kEmptyCommentFile)));
    const Placeholder fill[] = {{kArchivePlaceholder, archive}, {kCommentFilePlaceholder, source}};
    WriteBatchLine(run, {.command = line.program,
                         .target = line.second,
                         .arguments = line.third,
                         .fill = fill,
                         .only_if_exists = source});
  }
}

std::vector<std::string> NewArchiveFiles(const Run& run) {
  std::vector<std::string> files;
  const Archiver* target = FindArchiver(run.settings.target);
  if (target == nullptr) return files;
  for (const char* ext : target->makes) {
    if (ext != nullptr) files.push_back(run.file.base + ext);
  }
  return files;
}

unsigned NextArchiveNumber(const Run& run) {
  const BatchInProgress& batch = run.batch;
  // Every archive's lines use its holding folder: to hold its original, or
  // as the mark of a failure or a find.
  for (unsigned n = batch.number + 1;; ++n) {
    const ArchiveFolders folders = FoldersOfArchive(n);
    if (batch.in_the_way.count(folders.extraction) == 0 &&
        batch.in_the_way.count(folders.holding) == 0) {
      return n;
    }
  }
}

void WriteArchiveLines(Run& run) {
  const Settings& s = run.settings;
  const std::vector<std::string> made = NewArchiveFiles(run);
  ++run.batch.archives;
  run.batch.number = NextArchiveNumber(run);
  for (const std::string& file : made) run.batch.new_archives[file] = true;
  const ArchiveFolders folders = FoldersOfArchive(run.batch.number);
  const std::string number = std::to_string(run.batch.number);

  // A failed extraction or a find has moved the original into
  // \VORLANX\ERROR or \VORLANX\VIRUS: nothing more is done for it. A failed
  // creation moves the held original into \VORLANX\ERROR and ends the
  // archive's lines the same way.
  std::string original_made;
  const std::string_view original = DoublePercentsView(run.file.path, original_made);
  // The archive's folder must be new and empty, and made: an earlier
  // archive's extractor may have left a folder of its name, with files in
  // it, or a file, in whose place MD fails and leaves the batch in
  // \QUIBTMP. Either way the packer would take in what lies there: the
  // archive is left as it is. NUL is there in every folder, and in no file.
  WriteBatchText(run, {kArchiveMarker, number, " ", original});
  WriteBatchText(run, {"@IF EXIST ", folders.extraction, "\\NUL GOTO ", folders.label});
  WriteBatchText(run, {"MD ", folders.extraction});
  WriteBatchText(run, {"CD ", folders.extraction});
  WriteBatchText(run, {"@IF NOT EXIST ", folders.extraction, "\\NUL GOTO ", folders.label});
  // The archive's own drive, its folder as the root; still on drive C:
  // (the mount failed), its lines end before anything runs.
  WriteBatchText(run, {kMountProgram, " ", kExtractionDrive, " ", number});
  WriteBatchText(run, kExtractionDrive);
  WriteBatchText(run, {"@IF EXIST ", kExtractionRoot, "\\NUL GOTO ", folders.label});
  // A failed extraction and a find mark themselves with the holding
  // folder, which nothing is held in before them: the batch never looks
  // for the original in the drop's folder, which DOSBox would list whole
  // for every archive.
  const std::string holding = kWorkDrive + folders.holding;
  WriteExtraction(run, folders.label, holding);
  if (s.scan) WriteScan(run, holding, folders.label);
  // Where the packer takes the original from: its holding folder, or in place.
  const std::string name = run.file.path.substr(FileNameStart(run.file.path));
  const std::string held =
      s.delete_originals ? holding + "\\" + DoublePercents(name) : std::string(original);
  if (s.delete_originals) {
    WriteBatchText(run, {"MD ", holding});
    WriteBatchLine(run, {.command = "@MOVE", .target = original, .arguments = holding});
  }
  WriteRepacking(run, {.original = held,
                       .end = folders.label,
                       .failed_marker = s.delete_originals ? std::string() : holding});
  // The original goes only once its new archive is there: a packer that
  // exits with 0 and makes nothing leaves it held, not lost. The new
  // archive lies in the drop's folder, which IF EXIST would have DOSBox
  // list whole: MOVE looks its one name up and says by its exit code.
  if (s.delete_originals) {
    std::string made_text;
    WriteBatchLine(run, {.command = "@MOVE",
                         .target = kExistsSwitch,
                         .arguments = DoublePercentsView(made.back(), made_text)});
    WriteBatchText(run, {"@IF NOT ERRORLEVEL 1 IF EXIST ", held, " DEL ", held});
  }
  WriteBatchText(run, {":", folders.label});
  WriteBatchText(run, kWorkDrive);
  WriteBatchText(run, {kMountProgram, " -u ", kExtractionDrive});
  WriteBatchText(run, {"CD ", kExtractionRoot});
  WriteBatchText(run, {"RD ", folders.extraction});
  WriteBatchText(run, {"RD ", folders.holding});
}

}  // namespace vorlanx
