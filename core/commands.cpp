#include "core/commands.h"

#include <string>
#include <string_view>

#include "core/batch.h"
#include "core/log.h"
#include "core/members_file.h"
#include "core/work_folders.h"
#include "platform/text.h"
#include "recognition/members.h"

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

// The check tool, on drive Y: beside MOVE, and its sub-commands.
constexpr std::string_view kCheckTool = "VCHECK";
// The drive the new archive is extracted on for its check, its folder
// \QUIBTMP\<n>R as the root.
constexpr char kCheckDrive[] = "V:";

// The kind whose extraction line reads the new archive back, and the file
// it reads: the self-extracting LHA target is checked on the LHA archive it
// makes first, before LHA s turns it into a program.
struct CheckedArchive {
  ArchiveKind kind;
  const char* extension;
};
CheckedArchive CheckedKind(ArchiveKind target) {
  if (target == LHASFX) return {LHA, ".LZH"};
  const Archiver* a = FindArchiver(target);
  return {target, a != nullptr ? a->makes[0] : nullptr};
}

// The creation line after which the new archive is read back: the first of
// the self-extracting LHA target (its .LZH), else the last.
std::size_t CheckAfterLine(ArchiveKind target, const Archiver& a) {
  if (target == LHASFX) return 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < std::size(a.creation); ++i) {
    if (a.creation[i].program != nullptr) last = i;
  }
  return last;
}

// The target's comment lines, where their file can be read. Each runs
// only while its file is there: DOSBox reads the keyboard for a "<" from a
// missing file, and the batch would wait for ever.
void WriteCommentLines(Run& run, const Archiver& target, const std::string& archive) {
  for (const CommentLine& comment : kCommentLines) {
    const CommandLine& line = target.*comment.line;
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

// The read-back: the new archive extracted with its kind's own line into
// an empty folder of the archive's own on a drive of its own, then compared
// with the work folder's list. Any failure jumps to `failed`.
void WriteReadBack(Run& run, const Repacking& repacking) {
  const ArchiveFolders folders = FoldersOfArchive(repacking.number);
  const CheckedArchive checked = CheckedKind(run.settings.target);
  const Archiver* reader = FindArchiver(checked.kind);
  const std::string archive = DoublePercents(run.file.base) + checked.extension;
  const std::string number = std::to_string(repacking.number);
  WriteBatchText(run, kWorkDrive);
  // A folder there already (a stopped batch's) may hold files: no check.
  WriteBatchText(run, {"@IF EXIST ", folders.readback, "\\NUL GOTO ", repacking.failed});
  WriteBatchText(run, {"MD ", folders.readback});
  WriteBatchText(run, {"@IF NOT EXIST ", folders.readback, "\\NUL GOTO ", repacking.failed});
  WriteBatchText(run, {kMountProgram, " ", kCheckDrive, " ", number, "R"});
  WriteBatchText(run, kCheckDrive);
  WriteBatchText(run, {"@IF EXIST ", kExtractionRoot, "\\NUL GOTO ", repacking.failed});
  const Placeholder fill[] = {{kArchivePlaceholder, archive}};
  WriteBatchLine(run, {.command = reader->extraction.program,
                       .target = reader->extraction.second,
                       .arguments = reader->extraction.third,
                       .fill = fill});
  WriteBatchText(run, {"@IF ERRORLEVEL 1 GOTO ", repacking.failed});
  WriteBatchText(run, kWorkDrive);
  WriteBatchLine(run, {.command = kCheckTool,
                       .target = "COMPARE",
                       .arguments = std::string(kCheckDrive) + "\\ " + kWorkDrive + folders.list +
                                    " " + kWorkDrive + folders.report});
  WriteBatchText(run, {"@IF ERRORLEVEL 1 GOTO ", repacking.failed});
  WriteBatchText(run, kExtractionDrive);
}

// A check of the work folder before the original is held: its failure (or
// the tool's) moves the original into \VORLANX\ERROR, marked by the
// holding folder, and ends the archive's lines.
void WriteFolderCheck(Run& run, std::string_view what, const std::string& arguments,
                      const std::string& holding, const std::string& end) {
  WriteBatchLine(run, {.command = kCheckTool,
                       .target = what,
                       .arguments = arguments,
                       .follow_up = FollowUp::kError,
                       .end = end,
                       .found_marker = holding});
}

// Makes the folder of the archive's check files, and writes <n>.MEM there:
// what the original's directory says it holds, for a kind that can be
// listed; true when written. (The tidy-up before the batch removed an
// earlier batch's files.)
bool WriteMembers(Run& run, const ArchiveFolders& folders) {
  // The folder of its group of archives; where it cannot be made, the
  // list cannot be written either and the archive goes into ERROR.
  if (folders.check_group != run.batch.check_group) {
    run.platform.MakeWorkFolder(folders.check_group);
    run.batch.check_group = folders.check_group;
  }
  if (!CanListMembers(run.file.kind)) return false;
  std::optional<std::vector<ArchiveMember>> members;
  if (auto original = run.platform.Open(run.file.path, "rb")) {
    members = ListMembers(*original, run.file.kind);
  }
  if (!members) return false;
  auto out = run.platform.Open(folders.members, "wb");
  if (out && WriteMembersFile(*out, *members)) return true;
  out.reset();
  run.platform.RemoveFile(folders.members);
  return false;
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

  // The creation line or lines of the target. After each, a failure jumps
  // to the lines that move the original, and whatever partial archive it
  // left, into \VORLANX\ERROR: the next line (the self-extracting LHA
  // target's deletion of its intermediate archive among them) runs only
  // after a success.
  const std::string archive = DoublePercents(run.file.base);
  const std::size_t check_after = CheckAfterLine(run.settings.target, *target);
  for (std::size_t i = 0; i < std::size(target->creation); ++i) {
    const CommandLine& line = target->creation[i];
    if (line.program == nullptr) break;
    const Placeholder fill[] = {{kArchivePlaceholder, archive}};
    WriteBatchLine(
        run,
        {.command = line.program, .target = line.second, .arguments = line.third, .fill = fill});
    WriteBatchText(run, {"@IF ERRORLEVEL 1 GOTO ", repacking.failed});
    if (repacking.read_back && i == check_after) {
      // The comment lines rewrite the archive: they run before the
      // read-back, so that what is checked is the archive that stays.
      WriteCommentLines(run, *target, archive);
      WriteReadBack(run, repacking);
    }
  }

  if (!repacking.read_back) WriteCommentLines(run, *target, archive);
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
  // The group of ERROR a failure moves its files into, made with the first
  // archive of the group, by the program and again by the batch (a batch
  // written with --no-run may run after a tidy-up removed it). A group
  // that cannot be used (a file or a link in its place) gives way to ERROR
  // itself, which the drop has checked: slower, never elsewhere.
  const bool new_group = folders.error_group != run.batch.error_group;
  if (new_group) {
    run.batch.error_group = folders.error_group;
    run.batch.error_folder = run.platform.MakeWorkFolder(folders.error_group).empty()
                                 ? folders.error_group
                                 : std::string(kErrorFolder);
  }

  // A failed extraction or a find has moved the original into its group
  // of \VORLANX\ERROR or into \VORLANX\VIRUS: nothing more is done for
  // it. A failed creation moves the original and what it made into the
  // group and ends the archive's lines the same way.
  std::string original_made;
  const std::string_view original = DoublePercentsView(run.file.path, original_made);
  // The archive's folder must be new and empty, and made: an earlier
  // archive's extractor may have left a folder of its name, with files in
  // it, or a file, in whose place MD fails and leaves the batch in
  // \QUIBTMP. Either way the packer would take in what lies there: the
  // archive is left as it is. NUL is there in every folder, and in no file.
  WriteBatchText(run, {kArchiveMarker, number, " ", original});
  if (new_group && run.batch.error_folder == folders.error_group) {
    WriteBatchText(run, {"MD ", kWorkDrive, folders.error_group});
  }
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
  // The checks: only where an original is to be deleted, and the target's
  // kind can read its own archives back.
  const Archiver* target = FindArchiver(s.target);
  const bool creates = target != nullptr && target->creation[0].program != nullptr;
  const bool checks = s.delete_originals && run.platform.ChecksConversions() && creates &&
                      CanExtract(CheckedKind(s.target).kind) &&
                      CheckedKind(s.target).extension != nullptr;
  const bool members = checks && WriteMembers(run, folders);
  WriteExtraction(run, folders.label, holding);
  // A member the extractor skipped or overwrote stops the archive before
  // its original is held.
  if (members) {
    WriteFolderCheck(run, "MEMBERS",
                     std::string(kExtractionDrive) + "\\ " + kWorkDrive + folders.members + " " +
                         kWorkDrive + folders.report,
                     holding, folders.label);
  }
  if (s.scan) WriteScan(run, holding, folders.label);
  if (checks) {
    WriteFolderCheck(run, "MANIFEST",
                     std::string(kExtractionDrive) + "\\ " + kWorkDrive + folders.list, holding,
                     folders.label);
  }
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
                       .failed = folders.failed,
                       .number = run.batch.number,
                       .read_back = checks});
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
  if (creates) {
    // A failed creation or check: the original and whatever new archive
    // was made go into \VORLANX\ERROR, so that no partial or unchecked
    // archive stands in the original's place, nor blocks the next drop as
    // a new archive's name taken.
    WriteBatchText(run, {"@GOTO ", folders.label});
    WriteBatchText(run, {":", folders.failed});
    WriteBatchText(run, kWorkDrive);
    const std::string error = kWorkDrive + run.batch.error_folder;
    WriteBatchLine(run, {.command = "@MOVE", .target = held, .arguments = error});
    for (const std::string& file : made) {
      std::string file_text;
      const std::string_view new_file = DoublePercentsView(file, file_text);
      WriteBatchLine(run, {.command = "@MOVE", .target = kExistsSwitch, .arguments = new_file});
      WriteBatchText(
          run, {"@IF NOT ERRORLEVEL 1 ", BatchCommand(run, "MOVE"), " ", new_file, " ", error});
    }
    if (run.settings.target == LHASFX) {
      std::string lzh = DoublePercents(run.file.base) + ".LZH";
      WriteBatchLine(run, {.command = "@MOVE", .target = kExistsSwitch, .arguments = lzh});
      WriteBatchText(run,
                     {"@IF NOT ERRORLEVEL 1 ", BatchCommand(run, "MOVE"), " ", lzh, " ", error});
    }
  }
  WriteBatchText(run, {":", folders.label});
  // What an extraction left in the work folder (of an archive that failed
  // or had a find, whose original is in ERROR or VIRUS) goes too, so that
  // \QUIBTMP stays small for the archives after it.
  if (checks) {
    WriteBatchLine(run, {.command = kCheckTool,
                         .target = "CLEAN",
                         .arguments = std::string(kExtractionDrive) + "\\"});
  }
  WriteBatchText(run, kWorkDrive);
  WriteBatchText(run, {kMountProgram, " -u ", kExtractionDrive});
  WriteBatchText(run, {"CD ", kExtractionRoot});
  WriteBatchText(run, {"RD ", folders.extraction});
  WriteBatchText(run, {"RD ", folders.holding});
  if (checks) {
    // The read-back's files go (copies of what the new archive holds), and
    // its folder: \QUIBTMP stays small, as DOSBox lists it for every
    // archive. Where V: was never mounted, CLEAN finds no folder.
    WriteBatchLine(
        run,
        {.command = kCheckTool, .target = "CLEAN", .arguments = std::string(kCheckDrive) + "\\"});
    WriteBatchText(run, {kMountProgram, " -u ", kCheckDrive});
    WriteBatchText(run, {"RD ", folders.readback});
  }
}

}  // namespace vorlanx
