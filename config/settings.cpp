/*
 * Builds the starting settings and searches the conversion list they hold.
 */
#include "config/settings.h"

#include <algorithm>

namespace vorlanx {

Settings InitialSettings() {
  // The scalar members start indeterminate here, so a new one needs its own assignment below.
  Settings s;
  s.scan = false;
  s.scanner = Scanner::kTbscan;
  s.delete_originals = true;
  s.write_log = true;
  s.take_executables = false;
  s.target = NO_TARGET;
  s.skip_maximum_compression = false;
  s.strip_comment = false;
  s.add_comment = false;
  s.break_stamps = false;
  s.conversion_list.fill(NOT_AN_ARCHIVE);
  s.scanner_program.clear();
  s.scanner_switches.clear();
  s.config_file.clear();
  s.comment_file.clear();
  s.log_file.clear();
  return s;
}

bool OnConversionList(const Settings& settings, ArchiveKind kind) {
  const auto used = settings.conversion_list.begin() + kConversionListUsed;
  // Slots left at NOT_AN_ARCHIVE match too: asking for that kind gives true while one of indexes 0
  // to 29 is empty.
  return std::find(settings.conversion_list.begin(), used, kind) != used;
}

}  // namespace vorlanx
