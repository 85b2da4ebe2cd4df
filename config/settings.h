// The run settings: what the configuration file (or the built-in
// configuration) decides for every drop. InitialSettings() holds every
// initial value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "archivers/archivers.h"

namespace vorlanx {

// The conversion list holds 31 entries; only the first 30 take part.
inline constexpr std::size_t kConversionListSize = 31;
inline constexpr std::size_t kConversionListUsed = 30;

// Scanner families, which decide the exit code a find is reported with.
enum class Scanner : std::int16_t { kScan = 1, kFProt = 2, kTbscan = 3 };

// Field sizes of the text settings, terminator included: a value read from a
// configuration file holds at most one character less.
inline constexpr std::size_t kScannerProgramSize = 50;
inline constexpr std::size_t kScannerSwitchesSize = 50;
inline constexpr std::size_t kCommentFileSize = 40;
inline constexpr std::size_t kLogFileSize = 40;

struct Settings {
  bool scan;                      // write the scanner line for each archive
  Scanner scanner;                // the scanner's family
  bool delete_originals;          // write the line that deletes the dropped archive
  bool write_log;                 // write the log banner and the log lines
  bool take_executables;          // also process paths holding ".EXE" or ".COM"
  ArchiveKind target;             // the kind new archives are made in; NO_TARGET: none
  bool skip_maximum_compression;  // PKZIP2 to PKZIP2: skip archives already at maximum
  bool strip_comment;             // write the line that removes the new archive's comment
  bool add_comment;               // write the line that sets it from comment_file
  bool break_stamps;              // process archives that carry an authenticity stamp
  std::array<ArchiveKind, kConversionListSize> conversion_list;  // kinds converted; 0: empty
  std::string scanner_program;                                   // first part of the scanner line
  std::string scanner_switches;                                  // second part of the scanner line
  std::string config_file;   // path of the configuration file in use
  std::string comment_file;  // path of the file holding the comment to add
  std::string log_file;      // path of the log file
};

// The settings before any configuration is read.
Settings InitialSettings();

// True when `kind` stands among the entries of the conversion list that
// take part.
bool OnConversionList(const Settings& settings, ArchiveKind kind);

}  // namespace vorlanx
