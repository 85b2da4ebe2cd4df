// Run state: the archive kind codes, the run settings, the state of the file
// in hand and the text buffers that several steps share. All of it exists
// once for the whole run; InitRunState() sets every initial value.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/platform.h"

namespace vorlanx {

// An archiver format, as a 16-bit signed code. 0 means "not an archive".
using ArchiveKind = std::int16_t;

// The codes, contiguous and in this order. Per-kind tables are indexed by
// code minus PKZIP2.
enum : ArchiveKind {
  NOT_AN_ARCHIVE = 0,
  PKZIP2 = 399,
  PKZIP1 = 400,
  ARJ = 401,
  LHA = 402,
  SQZ = 403,
  HAP = 404,
  ARC6 = 405,
  PAK = 406,
  ZOO = 407,
  DWC = 408,
  ICE = 409,
  LHARC = 410,
  LARC = 411,
  HYPER = 412,
  UC2 = 413,
  HA = 414,
  LIMIT = 415,
  LHASFX = 416,
  RAR = 417,
  // `Selection` before any configuration names a target: no valid target.
  NO_TARGET = 99,
};

inline constexpr int kFirstKind = PKZIP2;
inline constexpr int kLastKind = RAR;
inline constexpr int kKindCount = kLastKind - kFirstKind + 1;

// The conversion list holds 31 entries; only the first 30 take part.
inline constexpr int kConversionListSize = 31;
inline constexpr int kConversionListUsed = 30;

// Scanner families, which decide the exit code a find is reported with.
enum : std::int16_t { SCANNER_SCAN = 1, SCANNER_FPROT = 2, SCANNER_TBSCAN = 3 };

// Field sizes of the text settings, terminator included: a value read from a
// configuration file holds at most one character less.
inline constexpr std::size_t kScanFileSize = 50;
inline constexpr std::size_t kScanSwitchSize = 50;
inline constexpr std::size_t kConfigFileSize = 50;
inline constexpr std::size_t kCommentFileSize = 40;
inline constexpr std::size_t kLogFileSize = 40;

// The run settings. Flags are 16-bit and count as set when not 0.
struct Settings {
  std::int16_t Check4Virus;   // write the scanner line for each archive
  std::int16_t VirusProgram;  // scanner family: 1 SCAN, 2 F-PROT, 3 TBSCAN
  std::int16_t DeleteFiles;   // write the line that deletes the dropped archive
  std::int16_t UseLog;        // write the log banner and the log lines
  std::int16_t EXP_EXE;       // also process paths holding ".EXE" or ".COM"
  ArchiveKind Selection;      // target kind of the re-archiving; 99: none
  std::int16_t Normal2Extra;  // PKZIP2 to PKZIP2: skip maximum-compression archives
  std::int16_t StripComment;  // write the line that removes the new archive's comment
  std::int16_t AddComment;    // write the line that sets it from CommentFile
  std::int16_t BreakAv;       // process archives that carry an authenticity stamp
  std::array<ArchiveKind, kConversionListSize> x;  // kinds converted; 0: empty entry
  std::string ScanFile;     // scanner program: first part of the scanner line
  std::string ScanSwitch;   // scanner switches: second part of the scanner line
  std::string ConfigFile;   // path of the configuration file in use
  std::string CommentFile;  // path of the file holding the comment to add
  std::string LogFile;      // path of the log file
};

// The file in hand, rewritten for every dropped file.
struct FileState {
  ArchiveKind Archiver;      // its kind, as the identification returned it
  std::string FullDropFile;  // the dropped DOS path, upper-cased before identification
  std::string DropFile;      // the same path without its extension, in the dropped case
};

// Text buffers more than one step fills or reads. Growable, so that every
// line carries its whole text.
struct SharedText {
  std::string TempMsg;  // an open-failure message, "Could not open %s"
  std::string Extras;   // the log banner or line being formed; the stamp check's message
  std::string path;     // the log message of the extraction and the creation step
  std::string TempStr;  // a composed piece of a comment or self-extractor line
  std::string szTemp;   // the window caption
};

extern Settings settings;
extern FileState current;
extern SharedText text;
extern Window hWnd;  // the main window, owner of the error boxes

// Sets every piece of run state to its initial value.
void InitRunState();

// Upper-cases a to z, the way DOS names and configuration lines are compared.
std::string UpperCase(std::string s);

// Cuts a text to what a field of `size` bytes (terminator included) holds.
std::string FitField(const std::string& value, std::size_t size);

}  // namespace vorlanx
