#include "core/drop.h"

#include <algorithm>
#include <cstdint>

#include "core/batch.h"
#include "core/commands.h"
#include "core/log.h"
#include "core/state.h"
#include "recognition/identify.h"
#include "recognition/stamp.h"

namespace vorlanx {

namespace {

// The header of every drop's batch: the work directories, then the change
// into the one that is extracted into and packed from.
static const char* const kBatchHeader[] = {
    "MD \\VORLANX", "MD \\VORLANX\\ERROR", "MD \\VORLANX\\VIRUS", "MD \\QUIBTMP", "CD \\QUIBTMP",
};

// The work directories, in the order in which they can be removed (the
// inner ones first).
static const char* const kWorkDirectories[] = {
    "\\QUIBTMP",
    "\\VORLANX\\ERROR",
    "\\VORLANX\\VIRUS",
    "\\VORLANX",
};

// The maximum-compression shortcut reads this much of the archive and tests
// the low byte of the first local header's general-purpose flag.
constexpr std::size_t kShortcutRead = 50;
constexpr std::size_t kFlagOffset = 6;
constexpr unsigned char kDeflatedMaximum = 2;

// Drops are refused while an earlier batch still runs: both would rewrite
// the same batch file and share \QUIBTMP.
constexpr char kBatchBusy[] =
    "A conversion batch is still running; drop the files again when it has ended";

// The box for a dropped archive that cannot be opened.
void CouldNotOpen() {
  text.TempMsg = "Could not open " + current.DropFile;
  platform().MessageBox(hWnd, text.TempMsg, "ERROR", MB_OK | MB_ICONHAND);
}

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

bool OnConversionList(ArchiveKind kind) {
  const auto used = settings.x.begin() + kConversionListUsed;
  return std::find(settings.x.begin(), used, kind) != used;
}

bool CanOpen() {
  return platform().Open(current.FullDropFile, "r") != nullptr;
}

// Creates the batch file anew with its header.
bool WriteBatchHeader() {
  auto bat = platform().Open(kBatchFile, "w+");
  if (!bat) return false;
  std::string header;
  for (const char* line : kBatchHeader) {
    if (!header.empty()) header += kCrLf;
    header += line;
  }
  bat->Write(header);
  return true;
}

}  // namespace

void SetDropFile(const std::string& dos_path) {
  current.FullDropFile = dos_path;
  // Drive, directory and base name joined again: the path up to the dot of
  // its file name. A dot in a directory name is not an extension.
  const std::size_t name_start =
      dos_path.find_last_of("\\:") == std::string::npos ? 0 : dos_path.find_last_of("\\:") + 1;
  const std::size_t dot = dos_path.find_last_of('.');
  current.DropFile =
      (dot != std::string::npos && dot >= name_start) ? dos_path.substr(0, dot) : dos_path;
}

void RemoveEmptyWorkDirectories() {
  for (const char* dir : kWorkDirectories) platform().RemoveDir(dir);
}

ArchiveKind IdentifyCurrentFile() {
  // Names and signatures are compared in upper case.
  current.FullDropFile = UpperCase(current.FullDropFile);
  current.Archiver = CHKF(current.FullDropFile);
  return current.Archiver;
}

void Recurse_Through() {
  // Which archiver made it; not an archive: skip.
  if (IdentifyCurrentFile() == NOT_AN_ARCHIVE) return;

  // Only the kinds on the conversion list are converted.
  if (!OnConversionList(current.Archiver)) return;

  // Nothing can convert a kind that cannot be extracted, nor anything while
  // the target cannot be created: its delete line would destroy the archive
  // unread, or its contents would be left unpacked in the work directory.
  if (!HasExtractionCommand(current.Archiver) || !HasCreationCommand(settings.Selection)) return;

  // PKZIP2 to PKZIP2: an archive made with maximum compression gains nothing.
  if (current.Archiver == PKZIP2 && settings.Selection == PKZIP2 && settings.Normal2Extra) {
    // The bytes are read as they are: a text-mode read could shift them.
    unsigned char head[kShortcutRead] = {};
    std::size_t got = 0;
    if (auto zip = platform().Open(current.FullDropFile, "r")) {
      got = zip->Read(head, sizeof head);
    } else {
      CouldNotOpen();
      return;
    }
    if (got > kFlagOffset && head[kFlagOffset] == kDeflatedMaximum) return;
  }

  // Executables only when asked for.
  if (Contains(current.FullDropFile, ".EXE") && !settings.EXP_EXE) return;
  if (Contains(current.FullDropFile, ".COM") && !settings.EXP_EXE) return;

  // An authenticity stamp is kept unless the user asked to break it.
  if (current.Archiver == PKZIP1 || current.Archiver == PKZIP2 || current.Archiver == ARJ) {
    if (checkthatav(current.DropFile) != 0 && !settings.BreakAv) return;
  }

  // The archive must be readable.
  if (!CanOpen()) {
    CouldNotOpen();
    return;
  }

  // Extract, scan, delete the original, re-pack.
  Expand(current.DropFile);
  if (settings.Check4Virus) VirusCheck(current.DropFile);
  if (settings.DeleteFiles) WriteBat("@DEL", BatchPath(current.FullDropFile), " ", FOLLOW_NONE);
  ReZip(current.DropFile);
}

bool WMDropFiles(DropHandle WParam, Window) {
  // One batch at a time.
  if (!platform().LockBatch()) {
    ErrorMsg(kBatchBusy, 0);
    platform().DragFinish(WParam);
    return false;
  }

  // The batch file, created anew with its header.
  if (!WriteBatchHeader()) {
    ErrorMsg("Cannot open main processing batch file", 1);
    platform().UnlockBatch();
    platform().DragFinish(WParam);
    return false;
  }

  // Every dropped file, in the order of the drop.
  const unsigned count = platform().DragQueryCount(WParam);
  for (unsigned i = 0; i < count; ++i) {
    const DroppedPath dropped = platform().DragQueryFile(WParam, i);
    if (!dropped.ok) {
      platform().MessageBox(hWnd, "Could not use " + dropped.host + ": " + dropped.why, "ERROR",
                            MB_OK | MB_ICONHAND);
      continue;
    }
    SetDropFile(dropped.dos);
    Recurse_Through();
  }

  // Tidy up before the batch starts: a removal after the start could take
  // \QUIBTMP away from the batch that has just made it.
  if (!platform().ChangeDir("\\")) ErrorMsg("Could not change to root directory", 0);
  RemoveEmptyWorkDirectories();

  RunBatch();
  platform().UnlockBatch();
  platform().DragFinish(WParam);
  return true;
}

}  // namespace vorlanx
