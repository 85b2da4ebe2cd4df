#include "core/drop.h"

#include <cstddef>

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

// The box for a dropped archive that cannot be opened.
void CouldNotOpen(Run& run) {
  run.platform.ShowMessage("ERROR", FillIn("Could not open %s", {run.file.base}), Severity::kError);
}

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

bool CanOpen(Run& run) {
  return run.platform.Open(run.file.path, "r") != nullptr;
}

// True when the file in hand is a PKZIP2 archive already made with maximum
// compression (the low byte of its first local header's flag is 2); false
// also when it cannot be opened, after its box.
bool AtMaximumCompression(Run& run, bool& cannot_open) {
  // The bytes are read as they are: a text-mode read could shift them.
  unsigned char head[kShortcutRead] = {};
  auto zip = run.platform.Open(run.file.path, "r");
  if (!zip) {
    cannot_open = true;
    return false;
  }
  const std::size_t got = zip->Read(head, sizeof head);
  return got > kFlagOffset && head[kFlagOffset] == kDeflatedMaximum;
}

// True when the file in hand carries an authenticity stamp. A stamped ZIP
// archive is noted in the log.
bool Stamped(Run& run) {
  auto archive = run.platform.Open(run.file.path, "rb");
  if (!archive) {
    ReportError(run.platform, "Problems opening file to check -AV stamp");
    return false;
  }
  if (!HasAuthenticityStamp(*archive, run.file.kind)) return false;
  if (run.file.kind != ARJ) WriteLogLine(run, FillIn("%s is -AV Stamped", {run.file.base}));
  return true;
}

}  // namespace

ArchiveKind IdentifyFileInHand(Run& run) {
  // Names and signatures are compared in upper case.
  run.file.path = UpperCase(run.file.path);
  const Identification found = IdentifyArchive(run.platform, run.file.path);
  switch (found.problem) {
    case Identification::Problem::kCannotOpen:
      ReportError(run.platform, FillIn("Could not open %s", {run.file.base}));
      break;
    case Identification::Problem::kShortHeader:
      ReportError(run.platform, "Could not perform Fread() function");
      break;
    case Identification::Problem::kNone:
      break;
  }
  run.file.kind = found.kind;
  return found.kind;
}

void ConvertFile(Run& run) {
  const Settings& s = run.settings;

  // Which archiver made it; not an archive: skip.
  if (IdentifyFileInHand(run) == NOT_AN_ARCHIVE) return;

  // Only the kinds on the conversion list are converted.
  if (!OnConversionList(s, run.file.kind)) return;

  // Nothing can convert a kind that cannot be extracted, nor anything while
  // the target cannot be created: its delete line would destroy the archive
  // unread, or its contents would be left unpacked in the work directory.
  if (!CanExtract(run.file.kind) || !CanCreate(s.target)) return;

  // PKZIP2 to PKZIP2: an archive made with maximum compression gains nothing.
  if (run.file.kind == PKZIP2 && s.target == PKZIP2 && s.skip_maximum_compression) {
    bool cannot_open = false;
    const bool at_maximum = AtMaximumCompression(run, cannot_open);
    if (cannot_open) {
      CouldNotOpen(run);
      return;
    }
    if (at_maximum) return;
  }

  // Executables only when asked for.
  if (Contains(run.file.path, ".EXE") && !s.take_executables) return;
  if (Contains(run.file.path, ".COM") && !s.take_executables) return;

  // An authenticity stamp is kept unless the user asked to break it.
  if (run.file.kind == PKZIP1 || run.file.kind == PKZIP2 || run.file.kind == ARJ) {
    if (Stamped(run) && !s.break_stamps) return;
  }

  // The archive must be readable.
  if (!CanOpen(run)) {
    CouldNotOpen(run);
    return;
  }

  // The archive's lines: extract it into a folder of its own, scan what
  // came out, hold the original aside, pack the new archive, and delete the
  // original only once the new one exists. A failed extraction or a find
  // has moved the original into \VORLANX\ERROR or \VORLANX\VIRUS: nothing
  // more is done for it. A failed creation moves the held original into
  // \VORLANX\ERROR and ends the archive's lines the same way.
  const ArchiveFolders folders = FoldersOfArchive(++run.archives);
  const std::string original = BatchPath(run.file.path);
  const std::string name = original.substr(original.find_last_of("\\:") + 1);
  WriteBatchText(run, "MD " + folders.extraction);
  WriteBatchText(run, "CD " + folders.extraction);
  WriteExtraction(run);
  if (s.scan) WriteScan(run);
  WriteBatchText(run, "@IF NOT EXIST " + original + " GOTO " + folders.label);
  std::string held = original;
  if (s.delete_originals) {
    held = folders.holding + "\\" + name;
    WriteBatchText(run, "MD " + folders.holding);
    WriteBatchText(run, "@MOVE " + original + " " + folders.holding);
  }
  WriteRepacking(run, {held, folders.label});
  if (s.delete_originals) WriteBatchText(run, "@IF EXIST " + held + " DEL " + held);
  WriteBatchText(run, ":" + folders.label);
  WriteBatchText(run, "CD \\QUIBTMP");
  WriteBatchText(run, "RD " + folders.extraction);
  if (s.delete_originals) WriteBatchText(run, "RD " + folders.holding);
}

DropResult HandleDrop(Run& run, const std::vector<std::string>& paths) {
  Platform& platform = run.platform;
  const DropResult refused{false, {BatchStart::Outcome::kNotStarted, {}}};

  // One batch at a time. A batch file that cannot be locked cannot be
  // written either.
  switch (platform.LockBatch()) {
    case BatchLock::kTaken:
      break;
    case BatchLock::kBusy:
      ReportError(platform, kBatchBusy);
      return refused;
    case BatchLock::kUnavailable:
      ReportError(platform, kBatchCannotBeOpened, true);
      return refused;
  }

  // An original held aside by a batch that was stopped is the only copy of
  // that archive, and the new batch would use its folder's number.
  const std::vector<std::string> held = HeldOriginals(platform);
  if (!held.empty()) {
    ReportError(platform, HeldOriginalsNote(held));
    run.told_of_held = true;
    platform.UnlockBatch();
    return refused;
  }
  // What a stopped batch extracted is of no use now.
  RemoveExtractionFolders(platform);

  // The batch file, created anew with its header.
  if (!WriteBatchHeader(platform)) {
    ReportError(platform, kBatchCannotBeOpened, true);
    platform.UnlockBatch();
    return refused;
  }

  // Every dropped file, in the order of the drop. A file in a work folder
  // is refused: the batch moves, extracts and deletes files there.
  run.archives = 0;
  for (const std::string& path : paths) {
    DroppedPath dropped = platform.DosPathOf(path);
    if (dropped.ok && InWorkFolder(dropped.dos)) {
      dropped.ok = false;
      dropped.why =
          "it lies in a work folder of Vorlanx (C:\\QUIBTMP or C:\\VORLANX); move it out "
          "first";
    }
    if (!dropped.ok) {
      platform.ShowMessage("ERROR", "Could not use " + dropped.host + ": " + dropped.why,
                           Severity::kError);
      continue;
    }
    TakeFile(run.file, dropped.dos);
    ConvertFile(run);
  }

  // Tidy up before the batch starts: a removal after the start could take
  // \QUIBTMP away from the batch that has just made it.
  if (!platform.ChangeDir("\\")) ReportError(platform, "Could not change to root directory");
  RemoveEmptyWorkDirectories(platform);

  DropResult result{true, platform.StartBatch()};
  if (result.start.outcome == BatchStart::Outcome::kFailed) {
    platform.ShowMessage("ERROR", result.start.error, Severity::kError);
  }
  platform.UnlockBatch();
  return result;
}

}  // namespace vorlanx
