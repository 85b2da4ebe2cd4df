#include "config/config.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/state.h"
#include "shell/platform.h"

namespace vorlanx {

namespace {

// --- Reading the file as DOS's text mode does ----------------------------
//
// The file is DOS text, and the lines are taken the way a DOS C library's
// fgets into a 100-byte buffer takes them from a stream opened in text mode:
//
//   bytes in the file     what a read sees
//   CR LF                 one line break "\n", one character of its piece
//   CR (not before LF)    the CR itself
//   1A (Ctrl-Z)           the end of the file; nothing after it is read
//   any other byte        itself, NUL included
//
// A piece ends after its line break or at 99 characters, whichever comes
// first, so a longer line is read as several pieces, each counted as a line.
// The host's C library does no such translation, so it is done here on the
// raw bytes.

// The line buffer holds 100 bytes, its terminator included.
constexpr std::size_t kPieceChars = 99;
// Lines examined at most; the rest of the file is ignored.
constexpr int kMaxLines = 300;
// DOS's end-of-file mark in a text file.
constexpr int kCtrlZ = 0x1A;
// Bytes taken from the file at a time.
constexpr std::size_t kChunkSize = 512;
// No character: the end of the file.
constexpr int kEnd = -1;
// Entries of x that a read fills at most.
constexpr std::size_t kListEntries = kConversionListUsed;

class DosTextReader {
 public:
  explicit DosTextReader(File& file) : file_(file) {}

  // The next piece, as fgets gives it; false at the end of the file.
  bool ReadPiece(std::string& piece) {
    piece.clear();
    while (piece.size() < kPieceChars) {
      const int c = Next();
      if (c == kEnd) break;
      piece += static_cast<char>(c);
      if (c == '\n') break;
    }
    return !piece.empty();
  }

 private:
  // The next byte of the file, or kEnd.
  int Raw() {
    if (held_ != kEnd) {
      const int c = held_;
      held_ = kEnd;
      return c;
    }
    if (pos_ == len_) {
      if (raw_end_) return kEnd;
      len_ = file_.Read(chunk_, kChunkSize);
      pos_ = 0;
      if (len_ == 0) {
        raw_end_ = true;
        return kEnd;
      }
    }
    return chunk_[pos_++];
  }

  // The next character as text mode gives it, or kEnd.
  int Next() {
    if (text_end_) return kEnd;
    const int c = Raw();
    if (c == kEnd || c == kCtrlZ) {
      text_end_ = true;
      return kEnd;
    }
    if (c != '\r') return c;
    // A CR is a line break only together with the LF after it; anything
    // else after it is read next.
    const int after = Raw();
    if (after == '\n') return '\n';
    held_ = after;
    return '\r';
  }

  File& file_;
  unsigned char chunk_[kChunkSize] = {};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  int held_ = kEnd;  // a byte read ahead after a CR
  bool raw_end_ = false;
  bool text_end_ = false;
};

// --- The key table -------------------------------------------------------
//
// Every key text is a substring test on the upper-cased line, anywhere in
// it, also inside longer words: "NO" is found in NOT, "LHA" in LHARC.

// Rows 1 to 3 need this word in the line as well.
constexpr char kVirus[] = "VIRUS";

// The scanner rows, each tested by itself and in this order, so that a line
// naming two families gets the later one: key text, family, ScanFile,
// ScanSwitch. The texts are stored exactly, blanks and lower case included.
struct ScannerRow {
  const char* key;
  std::int16_t family;
  const char* scan_file;
  const char* scan_switch;
};
static const ScannerRow kScannerRows[] = {
    {"F-PROT", SCANNER_FPROT, "F-PROT ", "/NOMEM"},
    {"RUSCAN", SCANNER_SCAN, "SCAN.EXE ", " /NOMEM"},
    {"TBSCAN", SCANNER_TBSCAN, "TBSCAN.EXE ", " ad"},
};

// The value rows, a chain of which only the first match applies, and which
// ends the line: key text, the separator the value stands in front of, the
// field, the field's size with its terminator.
//
// A value line reads "value, separator, key text". The separator is looked
// for from the line's first character, so a line written the other way
// round ("SCAN FILE = X") stores its key text. Without a separator the whole
// line is the value, its line break included.
struct ValueRow {
  const char* key;
  char separator;
  std::string Settings::*field;
  std::size_t size;
};
static const ValueRow kValueRows[] = {
    {"SCAN FILE", '=', &Settings::ScanFile, kScanFileSize},
    {"SCAN SWITCH", '=', &Settings::ScanSwitch, kScanSwitchSize},
    {"MENT FILE", ' ', &Settings::CommentFile, kCommentFileSize},
    {"OG FILE LOCAT", ' ', &Settings::LogFile, kLogFileSize},
};

// A line holding this anywhere is a comment from here on: the rows above
// still apply to it, the rows below do not.
constexpr char kComment[] = ";";

// The switches, each tested by itself: key text, the word that must stand in
// the line too, the field, the value stored. They move one way only, so no
// later line or file can undo them.
struct SwitchRow {
  const char* key;
  const char* word;
  std::int16_t Settings::*field;
  std::int16_t value;
};
static const SwitchRow kSwitchRows[] = {
    {"BREAK AV", "YES", &Settings::BreakAv, 1},
    {"FOR VIRUS", "YES", &Settings::Check4Virus, 1},
    {"CREATE LOG", "NO", &Settings::UseLog, 0},
    {"LETE FILE", "NO", &Settings::DeleteFiles, 0},
    {"MAKE ZIP", "YES", &Settings::Normal2Extra, 1},
    {"EXECUTAB", "YES", &Settings::EXP_EXE, 1},
    {"ADD COMMENT", "YES", &Settings::AddComment, 1},
    {"STRIP COMME", "YES", &Settings::StripComment, 1},
};

// An archiver's name in the file and its kind.
struct KindName {
  const char* name;
  ArchiveKind kind;
};

// The line that chooses the target.
constexpr char kArchive[] = "ARCHIVE";

// Target names, tested in this order (ascending code); each one found
// overwrites the last, so the highest code on the line wins. HA has none.
static const KindName kTargetNames[] = {
    {"PKZIP2", PKZIP2}, {"PKZIP1", PKZIP1}, {"ARJ", ARJ},   {"LHA", LHA},     {"SQZ", SQZ},
    {"HAP", HAP},       {"ARC6", ARC6},     {"PAK", PAK},   {"ZOO", ZOO},     {"DWC", DWC},
    {"ICE", ICE},       {"LHARC", LHARC},   {"LARC", LARC}, {"HYPER", HYPER}, {"UC2", UC2},
    {"LIMIT", LIMIT},   {"LHASFX", LHASFX}, {"RAR", RAR},
};

// The line that lists the kinds to convert.
constexpr char kConvert[] = "CONVERT";

// Conversion names, tested and appended in this order, RAR before UC2. Each
// counts once per line. HA and LHASFX have none.
static const KindName kConversionNames[] = {
    {"PKZIP2", PKZIP2}, {"PKZIP1", PKZIP1}, {"ARJ", ARJ},   {"LHA", LHA},     {"SQZ", SQZ},
    {"HAP", HAP},       {"ARC6", ARC6},     {"PAK", PAK},   {"ZOO", ZOO},     {"DWC", DWC},
    {"ICE", ICE},       {"LHARC", LHARC},   {"LARC", LARC}, {"HYPER", HYPER}, {"RAR", RAR},
    {"UC2", UC2},       {"LIMIT", LIMIT},
};

bool Has(const std::string& line, const char* key) {
  return line.find(key) != std::string::npos;
}

// The text in front of the first separator, or the whole line without one;
// blanks at its end removed.
std::string ValueOf(const std::string& line, char separator) {
  std::string value = line.substr(0, line.find(separator));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// Applies one upper-cased line. `fill` is the next free entry of x.
void Examine(const std::string& line, std::size_t& fill) {
  // Scanner families.
  for (const ScannerRow& row : kScannerRows) {
    if (Has(line, row.key) && Has(line, kVirus)) {
      settings.VirusProgram = row.family;
      settings.ScanFile = row.scan_file;
      settings.ScanSwitch = row.scan_switch;
    }
  }

  // Values: the first key found applies and ends the line. A value longer
  // than its field is cut to it.
  for (const ValueRow& row : kValueRows) {
    if (Has(line, row.key)) {
      settings.*row.field = FitField(ValueOf(line, row.separator), row.size);
      return;
    }
  }

  // Comments.
  if (Has(line, kComment)) return;

  // Switches.
  for (const SwitchRow& row : kSwitchRows) {
    if (Has(line, row.key) && Has(line, row.word)) settings.*row.field = row.value;
  }

  // The target.
  if (Has(line, kArchive)) {
    for (const KindName& target : kTargetNames) {
      if (Has(line, target.name)) settings.Selection = target.kind;
    }
  }

  // The conversion list, appended to; codes beyond its 30th entry are
  // dropped.
  if (Has(line, kConvert)) {
    for (const KindName& kind : kConversionNames) {
      if (!Has(line, kind.name)) continue;
      if (fill < kListEntries) settings.x[fill++] = kind.kind;
    }
  }
}

// The note shown when no configuration file was found: a line break, then
// 15 blanks before its second line.
constexpr char kNoConfigNote[] =
    "Could not find VORLANX.CFG in your path\n               Will use defaults";

}  // namespace

void GET_OPTIONS(const std::string& ConfigFile) {
  // The conversion list starts empty at every read, also one that fails.
  for (std::size_t i = 0; i < kListEntries; ++i) settings.x[i] = NOT_AN_ARCHIVE;
  std::size_t fill = 0;

  std::unique_ptr<File> file = platform().Open(ConfigFile, "rt");
  if (!file) return;

  DosTextReader reader(*file);
  std::string piece;
  int linenum = 0;
  while (reader.ReadPiece(piece)) {
    if (++linenum > kMaxLines) break;
    // The line is examined as C text: a NUL byte ends it.
    Examine(UpperCase(piece.substr(0, piece.find('\0'))), fill);
  }
}

void UseDefaults() {
  platform().MessageBox(0, kNoConfigNote, "Note", MB_OK);

  // Every kind is converted, HA and LHASFX included, which no "CONVERT" line
  // can name; the entries after them keep their values.
  std::size_t entry = 0;
  for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
    settings.x[entry++] = static_cast<ArchiveKind>(kind);
  }

  settings.Selection = PKZIP2;
  settings.ConfigFile = "C:\\VORLANX.CFG";
  settings.CommentFile = "C:\\COMMENT";
  settings.LogFile = "C:\\VORLANX.LOG";
  settings.ScanFile = "C:\\TBAV\\TBSCAN.EXE";
  settings.ScanSwitch = " ";
}

const char* KindWord(ArchiveKind kind) {
  if (kind == HA) return "HA";  // recognised, but no configuration line names it
  for (const KindName& target : kTargetNames) {
    if (target.kind == kind) return target.name;
  }
  return "-";
}

}  // namespace vorlanx
