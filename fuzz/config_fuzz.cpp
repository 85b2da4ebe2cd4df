// ReadConfiguration on arbitrary bytes: binary content, NUL bytes, lines of
// any length, no final line break. It must neither crash nor hang nor show
// a message, must keep every value within its field, and must never write
// beyond the 30 entries of the conversion list that take part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/configuration.h"
#include "config/settings.h"
#include "fuzz/fuzz_platform.h"

namespace {

using namespace vorlanx;

// Stands in the 31st entry of the conversion list, which no read may touch.
constexpr ArchiveKind kUntouched = 12345;

bool IsTarget(ArchiveKind k) {
  return k == NO_TARGET || (k >= kFirstKind && k <= kLastKind);
}

// What a conversion name can put into the list: any kind but HA and LHASFX.
bool IsListed(ArchiveKind k) {
  return k == NOT_AN_ARCHIVE || (k >= kFirstKind && k <= kLastKind && k != HA && k != LHASFX);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckSettings(const Settings& s) {
  Check(s.conversion_list[kConversionListUsed] == kUntouched);
  for (std::size_t i = 0; i < kConversionListUsed; ++i) Check(IsListed(s.conversion_list[i]));
  // Once an entry is empty, all after it are: the list is filled from its
  // first entry on.
  for (std::size_t i = 1; i < kConversionListUsed; ++i) {
    Check(s.conversion_list[i - 1] != NOT_AN_ARCHIVE || s.conversion_list[i] == NOT_AN_ARCHIVE);
  }
  Check(IsTarget(s.target));
  Check(s.scanner >= Scanner::kScan && s.scanner <= Scanner::kTbscan);
  Check(s.scanner_program.size() < kScannerProgramSize);
  Check(s.scanner_switches.size() < kScannerSwitchesSize);
  Check(s.comment_file.size() < kCommentFileSize);
  Check(s.log_file.size() < kLogFileSize);
  Check(s.config_file.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::HeadlessPlatform& platform = fuzz::FuzzPlatform();
  fuzz::WriteDriveFile("VORLANX.CFG", data, size);

  Settings settings = InitialSettings();
  settings.conversion_list[kConversionListUsed] = kUntouched;
  ReadConfiguration(platform, settings, "C:\\VORLANX.CFG");
  CheckSettings(settings);

  // A second read of the same file starts the list afresh and cannot undo
  // a switch.
  const Settings first = settings;
  ReadConfiguration(platform, settings, "C:\\VORLANX.CFG");
  CheckSettings(settings);
  Check(settings.conversion_list == first.conversion_list);
  Check(settings.write_log == first.write_log && settings.break_stamps == first.break_stamps);
  Check(settings.target == first.target && settings.scanner_program == first.scanner_program);

  // The reader reports nothing.
  Check(platform.message_count == 0);
  return 0;
}
