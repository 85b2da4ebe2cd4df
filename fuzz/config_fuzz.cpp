// GET_OPTIONS on arbitrary bytes: binary content, NUL bytes, lines of any
// length, no final line break. It must neither crash nor hang nor show a
// box, must keep every value within its field, and must never write beyond
// the 30 entries of the conversion list that take part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "core/state.h"
#include "fuzz/fuzz_platform.h"

namespace {

using namespace vorlanx;

// Stands in the 31st entry of x, which no read may touch.
constexpr ArchiveKind kUntouched = 12345;

bool IsTarget(ArchiveKind k) {
  return k == NO_TARGET || (k >= kFirstKind && k <= kLastKind);
}

// What a conversion name can put into the list: any kind but HA and LHASFX.
bool IsListed(ArchiveKind k) {
  return k == NOT_AN_ARCHIVE || (k >= kFirstKind && k <= kLastKind && k != HA && k != LHASFX);
}

bool IsFlag(std::int16_t f) {
  return f == 0 || f == 1;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckSettings() {
  Check(settings.x[kConversionListUsed] == kUntouched);
  for (std::size_t i = 0; i < kConversionListUsed; ++i) Check(IsListed(settings.x[i]));
  // Once an entry is empty, all after it are: the list is filled from its
  // first entry on.
  for (std::size_t i = 1; i < kConversionListUsed; ++i) {
    Check(settings.x[i - 1] != NOT_AN_ARCHIVE || settings.x[i] == NOT_AN_ARCHIVE);
  }
  Check(IsTarget(settings.Selection));
  Check(settings.VirusProgram >= SCANNER_SCAN && settings.VirusProgram <= SCANNER_TBSCAN);
  Check(settings.ScanFile.size() < kScanFileSize);
  Check(settings.ScanSwitch.size() < kScanSwitchSize);
  Check(settings.CommentFile.size() < kCommentFileSize);
  Check(settings.LogFile.size() < kLogFileSize);
  Check(settings.ConfigFile.empty());
  for (std::int16_t f :
       {settings.Check4Virus, settings.DeleteFiles, settings.UseLog, settings.EXP_EXE,
        settings.Normal2Extra, settings.StripComment, settings.AddComment, settings.BreakAv}) {
    Check(IsFlag(f));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzPlatform();
  fuzz::WriteDriveFile("VORLANX.CFG", data, size);

  InitRunState();
  settings.x[kConversionListUsed] = kUntouched;
  GET_OPTIONS("C:\\VORLANX.CFG");
  CheckSettings();

  // A second read of the same file starts the list afresh and cannot undo
  // a switch.
  const Settings first = settings;
  GET_OPTIONS("C:\\VORLANX.CFG");
  CheckSettings();
  Check(settings.x == first.x);
  Check(settings.UseLog == first.UseLog && settings.BreakAv == first.BreakAv);
  Check(settings.Selection == first.Selection && settings.ScanFile == first.ScanFile);

  // The reader reports nothing.
  Check(fuzz::FuzzPlatform().box_count == 0);
  return 0;
}
