#include "core/drop.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/batch.h"
#include "core/commands.h"
#include "core/log.h"
#include "core/work_folders.h"
#include "platform/text.h"
#include "recognition/identify.h"
#include "recognition/stamp.h"

namespace vorlanx {

namespace {

// Drops are refused while an earlier batch still runs: both would rewrite
// the same batch file and share the work folders.
constexpr char kBatchBusy[] =
    "A conversion batch is still running; drop the files again when it has ended";
constexpr char kBatchCannotBeOpened[] = "Cannot open main processing batch file";
constexpr char kBatchNotWhole[] =
    "The batch file C:\\THEBATCH.BAT could not be written whole (is drive C: full?): it was "
    "emptied and not started";

// The box for a dropped archive that cannot be opened.
void CouldNotOpen(Run& run) {
  run.platform.ShowMessage("ERROR", FillIn("Could not open %s", {run.file.path}), Severity::kError);
}

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

// The file in hand, open and at its start: the one the identification
// opened, or opened now; nullptr when it cannot be opened. Each step that
// reads the file takes it from here, so that a drop of thousands of files
// opens each only once.
File* OpenedFile(Run& run) {
  if (!run.file.opened) {
    run.file.opened = run.platform.Open(run.file.path, "rb");
  } else {
    run.file.opened->Seek(0, Whence::Set);
  }
  return run.file.opened.get();
}

bool CanOpen(Run& run) {
  return OpenedFile(run) != nullptr;
}

// True when the file in hand carries an authenticity stamp. A stamped ZIP
// archive is noted in the log.
bool Stamped(Run& run) {
  File* archive = OpenedFile(run);
  if (archive == nullptr) {
    ReportError(run.platform, "Problems opening file to check -AV stamp");
    return false;
  }
  if (!HasAuthenticityStamp(*archive, run.file.kind)) return false;
  if (run.file.kind != ARJ) WriteLogLine(run, FillIn("%s is -AV Stamped", {run.file.base}));
  return true;
}

// The file's own name: the path's last component.
std::string FileName(const std::string& path) {
  return path.substr(FileNameStart(path));
}

// Makes a work folder and checks it; says why when it cannot be used.
bool WorkFolderUsable(Platform& platform, const std::string& folder) {
  const std::string why = platform.MakeWorkFolder(folder);
  if (why.empty()) return true;
  ReportError(platform, "The work folder C:" + folder + " cannot be used: " + why +
                            ". Remove or rename what is in the way, then drop the files again.");
  return false;
}

// Notes the names of archive folders that something left in the work
// folders stands in the way of (all that is left once the drop has tidied
// them: a file of such a name, a folder it could not remove): the
// archives' numbering passes over them (NextArchiveNumber). Nothing there
// is removed: a file in \VORLANX may be an original.
void NoteWhatIsInTheWay(Run& run) {
  for (const char* root : {kExtractionRoot, kHoldingRoot}) {
    for (const DirEntry& e : run.platform.ListDirectory(root)) {
      const bool number = !e.name.empty() && std::all_of(e.name.begin(), e.name.end(), [](char c) {
        return c >= '0' && c <= '9';
      });
      if (number) run.batch.in_the_way.insert(std::string(root) + "\\" + e.name);
    }
  }
}

// The batch file must be the only file of its name in the root, whatever
// the case of its letters (DOS would run one while the program writes
// another), and a file of drive C: itself, not a link to one elsewhere.
bool BatchFileUsable(Platform& platform) {
  const std::string batch_name = FileName(kBatchFile);
  std::string spellings;
  int count = 0;
  for (const DirEntry& e : platform.ListDirectory("\\")) {
    if (!SameIgnoringCase(e.name, batch_name)) continue;
    spellings += (count++ ? ", " : "") + e.name;
  }
  if (count > 1) {
    ReportError(platform,
                "The root of drive C: holds the batch file under more than one spelling (" +
                    spellings +
                    "): DOS would run one while Vorlanx writes another. Remove all "
                    "but one, then drop the files again.");
    return false;
  }
  if (platform.IsSymbolicLink(kBatchFile)) {
    ReportError(platform, std::string("C:") + kBatchFile +
                              " is a symbolic link: Vorlanx writes the batch only as a file of "
                              "drive C: itself. Remove the link, then drop the files again.");
    return false;
  }
  return true;
}

// With the scan on, the scanner line must name a program that runs: a
// blank line, or one naming nothing, would pass every archive as clean.
bool ScannerUsable(Run& run) {
  if (!run.settings.scan) return true;
  const std::string& program = run.settings.scanner_program;
  const std::size_t start = program.find_first_not_of(' ');
  const std::string first = start == std::string::npos
                                ? std::string()
                                : program.substr(start, program.find(' ', start) - start);
  if (!first.empty() && !run.platform.LocateProgram(first).empty()) return true;
  ReportError(run.platform,
              "The virus scan is on, but its scanner \"" + program +
                  "\" cannot be found or run. Name it in VORLANX.CFG with a line such as "
                  "\"C:\\TBAV\\TBSCAN.EXE = SCAN FILE\" (after the line that chooses the scanner), "
                  "or turn the scan off. Nothing was written.");
  return false;
}

// True when the new archives get the comment file: it is asked for, the
// target takes comments, and the archivers, running in another folder, can
// read it as a file of drive C: (DOSBox ignores a "<" from a file it cannot
// open and reads the keyboard instead: the batch would wait for ever).
bool CommentFileUsable(Run& run) {
  const Settings& s = run.settings;
  if (!s.add_comment || !TakesComments(s.target)) return false;
  const std::string& file = s.comment_file;
  const bool full =
      (file.size() >= 3 && UpperChar(file[0]) == 'C' && file[1] == ':' && file[2] == '\\') ||
      (!file.empty() && file[0] == '\\');
  // A name DOS keeps for a device would have the archiver read the
  // device (CON: the keyboard) instead.
  const bool device = IsDosDeviceName(FileName(file));
  if (full && !device && run.platform.Open(file, "rb") != nullptr) return true;
  ReportError(run.platform, "The comment file \"" + file +
                                "\" cannot be read as a file of drive C: (it must be a full path "
                                "such as C:\\COMMENT, naming a file that exists, not a device). "
                                "The archives are converted without adding a comment.");
  return false;
}

// True when the new archives' comments can be stripped: it is asked for,
// the target takes comments, and the empty file they are read from was
// made.
bool MakeEmptyCommentFile(Run& run) {
  const Settings& s = run.settings;
  if (!s.strip_comment || !TakesComments(s.target)) return false;
  if (run.platform.Open(kEmptyCommentFile, "w") != nullptr) return true;
  ReportError(run.platform, std::string("The empty file C:") + kEmptyCommentFile +
                                " that strips comments cannot be made. The archives are "
                                "converted without stripping their comments.");
  return false;
}

// True when no file of `made` exists already (but the original itself
// while it is held aside) or is made by an earlier archive of the drop: a
// packer adds to an archive it finds, and the self-extracting LHA target
// deletes its intermediate .LZH.
bool NewArchiveIsFree(Run& run, const std::vector<std::string>& made) {
  for (const std::string& file : made) {
    std::string why;
    if (run.batch.new_archives.Contains(file)) {
      why = " is also made for another file of this drop";
    } else if (run.platform.Exists(file) &&
               // The path in hand is upper-cased.
               !(run.settings.delete_originals && SameIgnoringCase(file, run.file.path))) {
      why = " exists already: the archiver would add to it. Move it away first";
    } else if (const std::string other = run.platform.WhyPathIsAmbiguous(file); !other.empty()) {
      // The test that it was made, and the packer, would reach another file.
      why = ": " + other;
    }
    if (why.empty()) continue;
    run.platform.ShowMessage(
        "ERROR", "Could not convert " + run.file.path + ": its new archive " + file + why,
        Severity::kError);
    return false;
  }
  return true;
}

// --- The filters ------------------------------------------------------------
// Each takes the file in hand, identified as an archive, and returns
// kConvert when it passes, else why the file is skipped, after the box that
// says so where there is one.

// Only the kinds on the conversion list are converted.
Decision OnTheList(Run& run) {
  return OnConversionList(run.settings, run.file.kind) ? Decision::kConvert
                                                       : Decision::kNotOnConversionList;
}

// Nothing can convert a kind that cannot be extracted, nor anything while
// the target cannot be created: its delete line would destroy the archive
// unread, or its contents would be left unpacked in the work directory.
Decision CanBeExtracted(Run& run) {
  return CanExtract(run.file.kind) ? Decision::kConvert : Decision::kCannotExtract;
}
Decision TargetCanBeMade(Run& run) {
  return CanCreate(run.settings.target) ? Decision::kConvert : Decision::kNoTarget;
}

// PKZIP2 to PKZIP2: an archive made with maximum compression gains nothing.
Decision GainsFromRepacking(Run& run) {
  const Settings& s = run.settings;
  if (run.file.kind != PKZIP2 || s.target != PKZIP2 || !s.skip_maximum_compression) {
    return Decision::kConvert;
  }
  File* zip = OpenedFile(run);
  if (zip == nullptr) {
    CouldNotOpen(run);
    return Decision::kCannotOpen;
  }
  return MadeWithMaximumCompression(*zip) ? Decision::kMaximumCompression : Decision::kConvert;
}

// Executables only when asked for; the file's own name decides, not a
// folder's.
Decision ExecutableTaken(Run& run) {
  const std::string name = FileName(run.file.path);
  const bool executable = Contains(name, ".EXE") || Contains(name, ".COM");
  return executable && !run.settings.take_executables ? Decision::kExecutable : Decision::kConvert;
}

// The commands whose programs the drop's batch may run: the extraction of
// every kind it converts, the target's creation and comment lines, the
// scanner and MOVE.
std::vector<std::string_view> CommandsOfTheDrop(const Settings& s) {
  std::vector<std::string_view> commands = {"MOVE"};
  for (const Archiver& a : Archivers()) {
    if (a.extraction.program != nullptr && CanExtract(a.kind) && OnConversionList(s, a.kind)) {
      commands.push_back(a.extraction.program);
    }
  }
  if (const Archiver* target = FindArchiver(s.target)) {
    for (const CommandLine& line : target->creation) {
      if (line.program != nullptr) commands.push_back(line.program);
    }
    if (s.strip_comment && target->strip_comment.program != nullptr) {
      commands.push_back(target->strip_comment.program);
    }
    if (s.add_comment && target->add_comment.program != nullptr) {
      commands.push_back(target->add_comment.program);
    }
  }
  if (s.scan) commands.push_back(s.scanner_program);
  return commands;
}

// A program the batch runs is never converted: the batch would move it
// aside, extract it or delete it while its lines still run it (the
// scanner of the archives after it, an extractor). Known by the DOS path
// the batch names it by, compared as DOS compares names.
Decision NotAProgramOfTheBatch(Run& run) {
  BatchInProgress& batch = run.batch;
  if (!batch.own_programs_known) {
    for (const std::string_view command : CommandsOfTheDrop(run.settings)) {
      std::string program = BatchProgram(run, command);
      if (!program.empty()) batch.own_programs.push_back(std::move(program));
    }
    batch.own_programs_known = true;
  }
  for (const std::string& program : batch.own_programs) {
    if (!SameIgnoringCase(program, run.file.path)) continue;
    run.platform.ShowMessage("ERROR",
                             "Could not convert " + run.file.path +
                                 ": it is a program the batch runs, which would move, extract "
                                 "or delete it while it still needs it. Convert a copy of it "
                                 "kept elsewhere instead",
                             Severity::kError);
    return Decision::kProgramOfTheBatch;
  }
  return Decision::kConvert;
}

// An authenticity stamp is kept unless the user asked to break it. The
// stamp is looked for (and a stamped ZIP archive noted in the log) either
// way.
Decision StampMayBeBroken(Run& run) {
  if (!CanCarryStamp(run.file.kind)) return Decision::kConvert;
  return Stamped(run) && !run.settings.break_stamps ? Decision::kStamped : Decision::kConvert;
}

// A name without an extension is skipped: the extractors complete it with
// their own (DEMO becomes DEMO.ARJ) and would read another file, whose
// contents would then be packed in place of this one's.
Decision HasExtension(Run& run) {
  if (FileName(run.file.path).find('.') != std::string::npos) return Decision::kConvert;
  run.platform.ShowMessage("ERROR",
                           "Could not convert " + run.file.path +
                               ": its name has no extension, and the extractor would add one "
                               "of its own and read another file. Give it its extension first",
                           Severity::kError);
  return Decision::kNoExtension;
}

// The archive must be readable.
Decision Readable(Run& run) {
  if (CanOpen(run)) return Decision::kConvert;
  CouldNotOpen(run);
  return Decision::kCannotOpen;
}

// Its new archive must not land on a file the packer would add to or that
// the batch would delete.
Decision NewArchiveFree(Run& run) {
  return NewArchiveIsFree(run, NewArchiveFiles(run)) ? Decision::kConvert
                                                     : Decision::kNewArchiveTaken;
}

// The filters, in the order a dropped archive meets them: the first that
// it fails decides. The tests that need no reading of the file come first.
using Filter = Decision (*)(Run&);
static const Filter kFilters[] = {
    OnTheList,       CanBeExtracted,        TargetCanBeMade,  GainsFromRepacking,
    ExecutableTaken, NotAProgramOfTheBatch, StampMayBeBroken, HasExtension,
    Readable,        NewArchiveFree,
};

}  // namespace

ArchiveKind IdentifyFileInHand(Run& run, Identification* found) {
  // Names and signatures are compared in upper case.
  run.file.path = UpperCase(std::move(run.file.path));
  const Identification id = IdentifyArchive(run.platform, run.file.path, &run.file.opened);
  switch (id.problem) {
    case Identification::Problem::kCannotOpen:
      ReportError(run.platform, FillIn("Could not open %s", {run.file.path}));
      break;
    case Identification::Problem::kReadFailed:
      ReportError(run.platform, "Could not perform Fread() function on " + run.file.path);
      break;
    case Identification::Problem::kNone:
      break;
  }
  if (found) *found = id;
  run.file.kind = id.kind;
  return id.kind;
}

namespace {

// What a file that is no archive is instead, when the identification knows:
// a ZIP of a version no DOS archiver reads (ZIP64, bzip2, LZMA, AES), as
// Info-ZIP writes for streams and large files. Empty otherwise.
std::string WhatItIsInstead(const Identification& found) {
  if (!found.zip_version) return {};
  const unsigned v = *found.zip_version;
  return "a ZIP of version " + std::to_string(v / 10) + '.' + std::to_string(v % 10) +
         ", which DOS archivers cannot read";
}

}  // namespace

FileDecision Decide(Run& run) {
  // Which archiver made it; not an archive: skip.
  Identification found{};
  const ArchiveKind kind = IdentifyFileInHand(run, &found);
  if (found.problem == Identification::Problem::kCannotOpen) {
    return {.decision = Decision::kCannotOpen, .path = run.file.path};
  }
  if (kind == NOT_AN_ARCHIVE) {
    return {
        .decision = Decision::kNotAnArchive, .path = run.file.path, .why = WhatItIsInstead(found)};
  }
  for (const Filter filter : kFilters) {
    const Decision why = filter(run);
    if (why != Decision::kConvert) {
      return {.decision = why, .path = run.file.path, .kind = KindWord(kind)};
    }
  }
  return {.decision = Decision::kConvert,
          .path = run.file.path,
          .kind = KindWord(kind),
          .target = KindWord(run.settings.target),
          .archive = NextArchiveNumber(run),
          .new_archive = UpperCase(NewArchiveFiles(run).back())};
}

FileDecision ConvertFile(Run& run) {
  const FileDecision decision = Decide(run);
  if (decision.decision == Decision::kConvert) WriteArchiveLines(run);
  return decision;
}

bool TakeBatchLock(Run& run) {
  switch (run.platform.LockBatch()) {
    case BatchLock::kTaken:
      return true;
    case BatchLock::kBusy:
      ReportError(run.platform, kBatchBusy);
      return false;
    case BatchLock::kUnavailable: {
      // The words of the message, then the file and why, when the platform
      // can tell.
      const std::string why = run.platform.BatchFileProblem();
      ReportError(run.platform,
                  why.empty() ? kBatchCannotBeOpened
                              : std::string(kBatchCannotBeOpened) + " C:" + kBatchFile + ": " + why,
                  true);
      return false;
    }
  }
  return false;
}

namespace {

// The batch lock, held while the drop writes the batch: taken when made,
// given up when it goes, on every way out of the drop (a batch that was
// started keeps holding it until it ends).
class HeldBatchLock {
 public:
  explicit HeldBatchLock(Run& run) : platform_(run.platform), held_(TakeBatchLock(run)) {}
  ~HeldBatchLock() {
    if (held_) platform_.UnlockBatch();
  }
  HeldBatchLock(const HeldBatchLock&) = delete;
  HeldBatchLock& operator=(const HeldBatchLock&) = delete;
  bool Held() const { return held_; }

 private:
  Platform& platform_;
  bool held_;
};

// What a drop that wrote nothing returns.
DropResult Refused() {
  return {.written = false, .start = {.outcome = BatchStart::Outcome::kNotStarted}, .archives = 0};
}

// A drop is refused when its batch file cannot be emptied and written:
// one that could not be written whole is emptied (or removed).
void EmptyTheBatchFile(Platform& platform) {
  if (auto bat = platform.Open(kBatchFile, "w"); !bat) platform.RemoveFile(kBatchFile);
}

// Everything before the first file, the batch lock held: nothing held
// aside, a scanner that runs, the work folders made afresh, the comment
// files, the batch file with its header and the log, both held open while
// the drop writes them. False, after saying why, when the drop is refused.
bool PrepareDrop(Run& run) {
  Platform& platform = run.platform;

  // An original held aside by a batch that was stopped is the only copy of
  // that archive, and the new batch would use its folder's number.
  const std::vector<HeldFile> held = HeldOriginals(platform);
  if (!held.empty()) {
    ReportError(platform, HeldOriginalsNote(held));
    run.told_of_held = true;
    return false;
  }

  // A scan that names no program it can run would pass every archive.
  if (!ScannerUsable(run)) return false;

  // What a stopped batch left is of no use now; then the work folders are
  // made afresh and checked, so that no line of the batch can work in the
  // wrong folder.
  RemoveExtractionFolders(platform);
  GatherFailedOriginals(platform);
  RemoveEmptyWorkDirectories(platform);
  for (const char* folder : kBatchWorkFolders) {
    if (!WorkFolderUsable(platform, folder)) return false;
  }
  if (platform.ChecksConversions() && !WorkFolderUsable(platform, kCheckFolder)) return false;
  run.batch = BatchInProgress{};
  NoteWhatIsInTheWay(run);
  run.batch.add_comment = CommentFileUsable(run);
  run.batch.strip_comment = MakeEmptyCommentFile(run);

  run.batch.file = CreateBatch(platform);
  if (!run.batch.file) {
    EmptyTheBatchFile(platform);
    ReportError(platform, kBatchCannotBeOpened, true);
    return false;
  }
  if (run.settings.write_log && !run.log_refused) {
    run.log = platform.Open(run.settings.log_file, "at");
  }
  return true;
}

// One dropped path: its DOS path, what the drop decides for it and, when it
// is converted, its lines. A file in a work folder is refused: the batch
// moves, extracts and deletes files there.
FileDecision HandleDroppedPath(Run& run, const std::string& path) {
  Platform& platform = run.platform;
  platform.FileBegins(path);
  DroppedPath dropped = platform.DosPathOf(path);
  if (dropped.ok && InWorkFolder(dropped.dos)) {
    dropped.ok = false;
    dropped.why = std::string("it lies in a work folder of Vorlanx (C:") + kExtractionRoot +
                  " or C:" + kHoldingRoot + "); move it out first";
  }
  if (!dropped.ok) {
    platform.ShowMessage("ERROR", "Could not use " + dropped.host + ": " + dropped.why,
                         Severity::kError);
    return {.decision = Decision::kRefusedName, .path = dropped.host, .why = dropped.why};
  }
  TakeFile(run.file, dropped.dos);
  return ConvertFile(run);
}

// The end of a drop: the batch and the log complete on the drive, then the
// batch started when it holds an archive. A batch cut short (a full drive)
// could end anywhere, before an archive's new archive is made: it is
// emptied and never started.
DropResult FinishDrop(Run& run) {
  Platform& platform = run.platform;
  run.file.opened.reset();

  // The files are complete before the batch can start.
  if (run.log) run.log->Flush();
  run.log.reset();
  WritePendingBatchLines(run);
  if (!run.batch.file->Flush()) run.batch.whole = false;
  run.batch.file.reset();

  if (!run.batch.whole) {
    EmptyTheBatchFile(platform);
    ReportError(platform, kBatchNotWhole);
    return Refused();
  }

  if (!platform.ChangeDir("\\")) ReportError(platform, "Could not change to root directory");

  // A stopped drop leaves no batch that holds only part of it: the batch
  // file is emptied, as for one not written whole, and nothing starts.
  if (run.stop_drop) {
    EmptyTheBatchFile(platform);
    RemoveEmptyWorkDirectories(platform);
    DropResult stopped = Refused();
    stopped.stopped = true;
    return stopped;
  }

  // A batch without an archive has nothing to do: it is not started, and
  // the work folders made for it go again.
  if (run.batch.archives == 0) {
    RemoveEmptyWorkDirectories(platform);
    return {.written = true, .start = {.outcome = BatchStart::Outcome::kNotStarted}, .archives = 0};
  }

  DropResult result{
      .written = true, .start = platform.StartBatch(), .archives = run.batch.archives};
  if (result.start.outcome == BatchStart::Outcome::kFailed) {
    platform.ShowMessage("ERROR", result.start.error, Severity::kError);
  }
  return result;
}

}  // namespace

DropResult HandleDrop(Run& run, const std::vector<std::string>& paths) {
  // The batch file itself: one spelling only, and no link to elsewhere.
  if (!BatchFileUsable(run.platform)) return Refused();

  // One batch at a time. A batch file that cannot be locked cannot be
  // written either.
  const HeldBatchLock lock(run);
  if (!lock.Held() || !PrepareDrop(run)) return Refused();

  // Every dropped file, in the order of the drop.
  for (const std::string& path : paths) {
    if (run.stop_drop) break;
    run.platform.ReportDecision(HandleDroppedPath(run, path));
  }
  return FinishDrop(run);
}

}  // namespace vorlanx
