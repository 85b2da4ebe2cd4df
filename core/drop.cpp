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

// The maximum-compression shortcut reads this much of the archive and tests
// the low byte of the first local header's general-purpose flag.
constexpr std::size_t kShortcutRead = 50;
constexpr std::size_t kFlagOffset = 6;
constexpr unsigned char kDeflatedMaximum = 2;

// Drops are refused while an earlier batch still runs: both would rewrite
// the same batch file and share \QUIBTMP.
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

// True when the file in hand is a PKZIP2 archive already made with maximum
// compression (the low byte of its first local header's flag is 2); false
// also when it cannot be opened, after its box.
bool AtMaximumCompression(Run& run, bool& cannot_open) {
  // The bytes are read as they are: a text-mode read could shift them.
  unsigned char head[kShortcutRead] = {};
  File* zip = OpenedFile(run);
  if (zip == nullptr) {
    cannot_open = true;
    return false;
  }
  const std::size_t got = zip->Read(head, sizeof head);
  return got > kFlagOffset && head[kFlagOffset] == kDeflatedMaximum;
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

// An archive's folder: its name must be free in the work folder (leftover
// folders of a stopped batch were removed at the drop's start, what is left
// there was noted then), so that the batch's MD makes it.
bool FolderNameFree(Run& run, const std::string& folder) {
  if (run.batch.in_the_way.count(folder) == 0) return true;
  ReportError(run.platform, "The work folder C:" + folder +
                                " cannot be used: a file of that name is in the way. Remove or "
                                "rename what is in the way, then drop the files again.");
  return false;
}

// Notes the names of archive folders that something left in the work
// folders stands in the way of (all that is left once the drop has tidied
// them: a file of such a name, a folder it could not remove).
void NoteWhatIsInTheWay(Run& run) {
  for (const char* root : {"\\QUIBTMP", "\\VORLANX"}) {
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

// True when the target's archives take comment lines (PKZIP and ARJ).
bool TargetTakesComments(const Settings& s) {
  const Archiver* target = FindArchiver(s.target);
  return target != nullptr && target->comments != CommentStyle::kNone;
}

// True when the new archives get the comment file: it is asked for, the
// target takes comments, and the archivers, running in another folder, can
// read it as a file of drive C: (DOSBox ignores a "<" from a file it cannot
// open and reads the keyboard instead: the batch would wait for ever).
bool CommentFileUsable(Run& run) {
  const Settings& s = run.settings;
  if (!s.add_comment || !TargetTakesComments(s)) return false;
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
  if (!s.strip_comment || !TargetTakesComments(s)) return false;
  if (run.platform.Open(kEmptyCommentFile, "w") != nullptr) return true;
  ReportError(run.platform, std::string("The empty file C:") + kEmptyCommentFile +
                                " that strips comments cannot be made. The archives are "
                                "converted without stripping their comments.");
  return false;
}

// The files the target's creation makes for the file in hand.
std::vector<std::string> NewArchiveFiles(const Run& run) {
  std::vector<std::string> files;
  const Archiver* target = FindArchiver(run.settings.target);
  if (target == nullptr) return files;
  for (const char* ext : target->makes) {
    if (ext != nullptr) files.push_back(run.file.base + ext);
  }
  return files;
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
    }
    if (why.empty()) continue;
    run.platform.ShowMessage(
        "ERROR", "Could not convert " + run.file.path + ": its new archive " + file + why,
        Severity::kError);
    return false;
  }
  return true;
}

}  // namespace

ArchiveKind IdentifyFileInHand(Run& run, bool* cannot_open) {
  // Names and signatures are compared in upper case.
  run.file.path = UpperCase(std::move(run.file.path));
  const Identification found = IdentifyArchive(run.platform, run.file.path, &run.file.opened);
  switch (found.problem) {
    case Identification::Problem::kCannotOpen:
      ReportError(run.platform, FillIn("Could not open %s", {run.file.path}));
      break;
    case Identification::Problem::kShortHeader:
      ReportError(run.platform, "Could not perform Fread() function on " + run.file.path);
      break;
    case Identification::Problem::kNone:
      break;
  }
  if (cannot_open) *cannot_open = found.problem == Identification::Problem::kCannotOpen;
  run.file.kind = found.kind;
  return found.kind;
}

FileDecision ConvertFile(Run& run) {
  const Settings& s = run.settings;
  FileDecision decision{Decision::kConvert, {}, {}, {}, {}, 0, {}};
  const auto skip = [&](Decision why) {
    decision.decision = why;
    return decision;
  };

  // Which archiver made it; not an archive: skip.
  bool cannot_open = false;
  const ArchiveKind kind = IdentifyFileInHand(run, &cannot_open);
  decision.path = run.file.path;
  if (cannot_open) return skip(Decision::kCannotOpen);
  if (kind == NOT_AN_ARCHIVE) return skip(Decision::kNotAnArchive);
  decision.kind = KindWord(kind);

  // Only the kinds on the conversion list are converted.
  if (!OnConversionList(s, kind)) return skip(Decision::kNotOnConversionList);

  // Nothing can convert a kind that cannot be extracted, nor anything while
  // the target cannot be created: its delete line would destroy the archive
  // unread, or its contents would be left unpacked in the work directory.
  if (!CanExtract(kind)) return skip(Decision::kCannotExtract);
  if (!CanCreate(s.target)) return skip(Decision::kNoTarget);

  // PKZIP2 to PKZIP2: an archive made with maximum compression gains nothing.
  if (kind == PKZIP2 && s.target == PKZIP2 && s.skip_maximum_compression) {
    bool unopened = false;
    const bool at_maximum = AtMaximumCompression(run, unopened);
    if (unopened) {
      CouldNotOpen(run);
      return skip(Decision::kCannotOpen);
    }
    if (at_maximum) return skip(Decision::kMaximumCompression);
  }

  // Executables only when asked for; the file's own name decides, not a
  // folder's.
  const std::string name = FileName(run.file.path);
  if ((Contains(name, ".EXE") || Contains(name, ".COM")) && !s.take_executables) {
    return skip(Decision::kExecutable);
  }

  // An authenticity stamp is kept unless the user asked to break it.
  if (kind == PKZIP1 || kind == PKZIP2 || kind == ARJ) {
    if (Stamped(run) && !s.break_stamps) return skip(Decision::kStamped);
  }

  // A name without an extension is skipped: the extractors complete it
  // with their own (DEMO becomes DEMO.ARJ) and would read another file,
  // whose contents would then be packed in place of this one's.
  if (name.find('.') == std::string::npos) {
    run.platform.ShowMessage("ERROR",
                             "Could not convert " + run.file.path +
                                 ": its name has no extension, and the extractor would add one "
                                 "of its own and read another file. Give it its extension first",
                             Severity::kError);
    return skip(Decision::kNoExtension);
  }

  // The archive must be readable.
  if (!CanOpen(run)) {
    CouldNotOpen(run);
    return skip(Decision::kCannotOpen);
  }

  // Its new archive must not land on a file the packer would add to or
  // that the batch would delete.
  const std::vector<std::string> made = NewArchiveFiles(run);
  if (!NewArchiveIsFree(run, made)) return skip(Decision::kNewArchiveTaken);

  // Its own folders: the batch makes them in the work folders made and
  // checked above; nothing may stand in their way.
  const ArchiveFolders folders = FoldersOfArchive(run.batch.archives + 1);
  if (!FolderNameFree(run, folders.extraction) ||
      ((s.delete_originals || s.scan) && !FolderNameFree(run, folders.holding))) {
    return skip(Decision::kFolderInTheWay);
  }
  ++run.batch.archives;
  for (const std::string& file : made) run.batch.new_archives[file] = true;
  decision.target = KindWord(s.target);
  decision.archive = run.batch.archives;
  decision.new_archive = UpperCase(made.back());

  // The archive's lines: extract it into a folder of its own, scan what
  // came out, hold the original aside, pack the new archive, and delete the
  // original only once the new one exists. A failed extraction or a find
  // has moved the original into \VORLANX\ERROR or \VORLANX\VIRUS: nothing
  // more is done for it. A failed creation moves the held original into
  // \VORLANX\ERROR and ends the archive's lines the same way.
  std::string original_made;
  const std::string_view original = BatchPathView(run.file.path, original_made);
  // The archive's folder must be new and empty, and made: an earlier
  // archive's extractor may have left a folder of its name, with files in
  // it, or a file, in whose place MD fails and leaves the batch in
  // \QUIBTMP. Either way the packer would take in what lies there: the
  // archive is left as it is. NUL is there in every folder, and in no file.
  WriteBatchText(run, {"@IF EXIST ", folders.extraction, "\\NUL GOTO ", folders.label});
  WriteBatchText(run, {"MD ", folders.extraction});
  WriteBatchText(run, {"CD ", folders.extraction});
  WriteBatchText(run, {"@IF NOT EXIST ", folders.extraction, "\\NUL GOTO ", folders.label});
  WriteExtraction(run, folders.label);
  // A find marks itself with the holding folder, which a find never holds
  // anything in.
  if (s.scan) WriteScan(run, folders.holding, folders.label);
  WriteBatchText(run, {"@IF NOT EXIST ", original, " GOTO ", folders.label});
  // Where the packer takes the original from: its holding folder, or in place.
  const std::string held =
      s.delete_originals ? folders.holding + "\\" + BatchPath(name) : std::string(original);
  if (s.delete_originals) {
    WriteBatchText(run, {"MD ", folders.holding});
    WriteBatchText(run, {BatchCommand(run, "@MOVE"), " ", original, " ", folders.holding});
  }
  WriteRepacking(run, {held, folders.label});
  // The original goes only once its new archive is there: a packer that
  // exits with 0 and makes nothing leaves it held, not lost.
  if (s.delete_originals) {
    std::string made_text;
    WriteBatchText(run, {"@IF EXIST ", BatchPathView(made.back(), made_text), " IF EXIST ", held,
                         " DEL ", held});
  }
  WriteBatchText(run, {":", folders.label});
  WriteBatchText(run, "CD \\QUIBTMP");
  WriteBatchText(run, {"RD ", folders.extraction});
  if (s.delete_originals || s.scan) WriteBatchText(run, {"RD ", folders.holding});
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

DropResult HandleDrop(Run& run, const std::vector<std::string>& paths) {
  Platform& platform = run.platform;
  const DropResult refused{false, {BatchStart::Outcome::kNotStarted, {}}, 0};

  // The batch file itself: one spelling only, and no link to elsewhere.
  if (!BatchFileUsable(platform)) return refused;

  // One batch at a time. A batch file that cannot be locked cannot be
  // written either.
  if (!TakeBatchLock(run)) return refused;

  // An original held aside by a batch that was stopped is the only copy of
  // that archive, and the new batch would use its folder's number.
  const std::vector<std::string> held = HeldOriginals(platform);
  if (!held.empty()) {
    ReportError(platform, HeldOriginalsNote(held));
    run.told_of_held = true;
    platform.UnlockBatch();
    return refused;
  }

  // A scan that names no program it can run would pass every archive.
  if (!ScannerUsable(run)) {
    platform.UnlockBatch();
    return refused;
  }

  // What a stopped batch left is of no use now; then the work folders are
  // made afresh and checked, so that no line of the batch can work in the
  // wrong folder.
  RemoveExtractionFolders(platform);
  RemoveEmptyWorkDirectories(platform);
  for (const char* folder : kBatchWorkFolders) {
    if (!WorkFolderUsable(platform, folder)) {
      platform.UnlockBatch();
      return refused;
    }
  }
  run.batch = BatchInProgress{};
  NoteWhatIsInTheWay(run);
  run.batch.add_comment = CommentFileUsable(run);
  run.batch.strip_comment = MakeEmptyCommentFile(run);

  // The batch file, created anew with its header, and the log, both held
  // open while the drop writes them.
  run.batch.file = CreateBatch(platform);
  if (!run.batch.file) {
    if (auto bat = platform.Open(kBatchFile, "w"); !bat) platform.RemoveFile(kBatchFile);
    ReportError(platform, kBatchCannotBeOpened, true);
    platform.UnlockBatch();
    return refused;
  }
  if (run.settings.write_log && !run.log_refused)
    run.log = platform.Open(run.settings.log_file, "at");

  // Every dropped file, in the order of the drop. A file in a work folder
  // is refused: the batch moves, extracts and deletes files there.
  for (const std::string& path : paths) {
    DroppedPath dropped = platform.DosPathOf(path);
    if (dropped.ok && InWorkFolder(dropped.dos)) {
      dropped.ok = false;
      dropped.why =
          "it lies in a work folder of Vorlanx (C:\\QUIBTMP or C:\\VORLANX); move it out first";
    }
    if (!dropped.ok) {
      platform.ShowMessage("ERROR", "Could not use " + dropped.host + ": " + dropped.why,
                           Severity::kError);
      platform.ReportDecision({Decision::kRefusedName, dropped.host, {}, {}, dropped.why, 0, {}});
      continue;
    }
    TakeFile(run.file, dropped.dos);
    platform.ReportDecision(ConvertFile(run));
  }

  run.file.opened.reset();

  // The files are complete before the batch can start.
  if (run.log) run.log->Flush();
  run.log.reset();
  WritePendingBatchLines(run);
  if (!run.batch.file->Flush()) run.batch.whole = false;
  run.batch.file.reset();

  // A batch cut short (a full drive) could end anywhere, before an
  // archive's new archive is made: it is emptied and never started.
  if (!run.batch.whole) {
    if (auto bat = platform.Open(kBatchFile, "w"); !bat) platform.RemoveFile(kBatchFile);
    ReportError(platform, kBatchNotWhole);
    platform.UnlockBatch();
    return refused;
  }

  if (!platform.ChangeDir("\\")) ReportError(platform, "Could not change to root directory");

  // A batch without an archive has nothing to do: it is not started, and
  // the work folders made for it go again.
  if (run.batch.archives == 0) {
    RemoveEmptyWorkDirectories(platform);
    platform.UnlockBatch();
    return {true, {BatchStart::Outcome::kNotStarted, {}}, 0};
  }

  DropResult result{true, platform.StartBatch(), run.batch.archives};
  if (result.start.outcome == BatchStart::Outcome::kFailed) {
    platform.ShowMessage("ERROR", result.start.error, Severity::kError);
  }
  platform.UnlockBatch();
  return result;
}

}  // namespace vorlanx
