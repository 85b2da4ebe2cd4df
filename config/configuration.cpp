#include "config/configuration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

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
// naming two families gets the later one: key text, family, scanner
// program, scanner switches. The texts are stored exactly, blanks and lower
// case included.
struct ScannerRow {
  const char* key;
  Scanner family;
  const char* program;
  const char* switches;
};
static const ScannerRow kScannerRows[] = {
    {"F-PROT", Scanner::kFProt, "F-PROT ", "/NOMEM"},
    {"RUSCAN", Scanner::kScan, "SCAN.EXE ", " /NOMEM"},
    {"TBSCAN", Scanner::kTbscan, "TBSCAN.EXE ", " ad"},
};

// The value rows, a chain of which only the first match applies, and which
// ends the line: key text, the separator the value stands in front of, the
// field, the field's size with its terminator.
//
// A value line reads "value, separator, key text". The separator is looked
// for from the line's first character, so a line written the other way
// round ("SCAN FILE = X") stores its key text. Without a separator the whole
// line is the value. No value holds a CR or LF: they end it.
struct ValueRow {
  const char* key;
  char separator;
  std::string Settings::*field;
  std::size_t size;
};
static const ValueRow kValueRows[] = {
    {"SCAN FILE", '=', &Settings::scanner_program, kScannerProgramSize},
    {"SCAN SWITCH", '=', &Settings::scanner_switches, kScannerSwitchesSize},
    {"MENT FILE", ' ', &Settings::comment_file, kCommentFileSize},
    {"OG FILE LOCAT", ' ', &Settings::log_file, kLogFileSize},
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
  bool Settings::*field;
  bool value;
};
static const SwitchRow kSwitchRows[] = {
    {"BREAK AV", "YES", &Settings::break_stamps, true},
    {"FOR VIRUS", "YES", &Settings::scan, true},
    {"CREATE LOG", "NO", &Settings::write_log, false},
    {"LETE FILE", "NO", &Settings::delete_originals, false},
    {"MAKE ZIP", "YES", &Settings::skip_maximum_compression, true},
    {"EXECUTAB", "YES", &Settings::take_executables, true},
    {"ADD COMMENT", "YES", &Settings::add_comment, true},
    {"STRIP COMME", "YES", &Settings::strip_comment, true},
};

// The line that chooses the target. The target words are tested in code
// order; each one found overwrites the last, so the highest code on the
// line wins.
constexpr char kArchive[] = "ARCHIVE";

// The line that lists the kinds to convert, in the archiver table's
// conversion order; each word counts once per line.
constexpr char kConvert[] = "CONVERT";

bool Has(const std::string& line, const char* key) {
  return line.find(key) != std::string::npos;
}

// The text in front of the first separator, or the whole line without one,
// up to a line break; blanks at its end removed.
std::string ValueOf(const std::string& line, char separator) {
  std::string value = line.substr(0, line.find(separator));
  // A line break ends a value: it would split the batch line it goes into.
  value = value.substr(0, value.find_first_of("\r\n"));
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The position of `word` in `line` as a whole word (delimited by anything
// but a letter or digit), or npos.
std::size_t WholeWordAt(const std::string& line, std::string_view word) {
  const auto is_alnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    const bool starts = at == 0 || !is_alnum(line[at - 1]);
    const std::size_t end = at + word.size();
    const bool ends = end == line.size() || !is_alnum(line[end]);
    if (starts && ends) return at;
  }
  return std::string::npos;
}

// "YES" or "NO", whichever comes first, when the line holds both as whole
// words; nullptr otherwise.
const char* FirstAnswerWord(const std::string& line) {
  const std::size_t yes = WholeWordAt(line, "YES");
  const std::size_t no = WholeWordAt(line, "NO");
  if (yes == std::string::npos || no == std::string::npos) return nullptr;
  return yes < no ? "YES" : "NO";
}

// Cuts a text to what a field of `size` bytes (terminator included) holds.
std::string FitField(const std::string& value, std::size_t size) {
  return value.size() < size ? value : value.substr(0, size - 1);
}

// Applies one upper-cased line. `fill` is the next free entry of the
// conversion list.
void Examine(const std::string& line, Settings& settings, std::size_t& fill) {
  // Scanner families.
  for (const ScannerRow& row : kScannerRows) {
    if (Has(line, row.key) && Has(line, kVirus)) {
      settings.scanner = row.family;
      settings.scanner_program = row.program;
      settings.scanner_switches = row.switches;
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

  // Switches. A line that holds both YES and NO as words ("NO BREAK AV
  // (YES/NO)") means the one that comes first; a line with only one of
  // them is read as ever, "NO" inside NOT or NONE included.
  const char* answer = FirstAnswerWord(line);
  for (const SwitchRow& row : kSwitchRows) {
    if (!Has(line, row.key)) continue;
    const bool said =
        answer != nullptr ? std::string_view(answer) == row.word : Has(line, row.word);
    if (said) settings.*row.field = row.value;
  }

  // The target.
  if (Has(line, kArchive)) {
    for (const Archiver& a : Archivers()) {
      if (a.target && Has(line, a.word)) settings.target = a.kind;
    }
  }

  // The conversion list, appended to; codes beyond its 30th entry are
  // dropped.
  if (Has(line, kConvert)) {
    for (const ArchiveKind kind : ConversionOrder()) {
      if (!Has(line, KindWord(kind))) continue;
      if (fill < kConversionListUsed) settings.conversion_list[fill++] = kind;
    }
  }
}

// The note shown when no configuration file was found: a line break, then
// 15 blanks before its second line.
constexpr char kNoConfigNote[] =
    "Could not find VORLANX.CFG in your path\n               Will use defaults";

}  // namespace

bool ReadConfiguration(Platform& platform, Settings& settings, const std::string& path) {
  // A file that cannot be opened changes nothing.
  std::unique_ptr<File> file = platform.Open(path, "rt");
  if (!file) return false;

  // The conversion list starts empty at every read.
  for (std::size_t i = 0; i < kConversionListUsed; ++i) {
    settings.conversion_list[i] = NOT_AN_ARCHIVE;
  }
  std::size_t fill = 0;

  DosTextReader reader(*file);
  std::string piece;
  int linenum = 0;
  while (reader.ReadPiece(piece)) {
    if (++linenum > kMaxLines) break;
    // The line is examined as C text: a NUL byte ends it.
    Examine(UpperCase(piece.substr(0, piece.find('\0'))), settings, fill);
  }
  return true;
}

void UseDefaults(Platform& platform, Settings& settings) {
  platform.ShowMessage("Note", kNoConfigNote, Severity::kNote);

  // Every kind is converted, HA and LHASFX included, which no "CONVERT" line
  // can name; the entries after them keep their values.
  std::size_t entry = 0;
  for (const Archiver& a : Archivers()) settings.conversion_list[entry++] = a.kind;

  settings.target = PKZIP2;
  settings.config_file = "C:\\VORLANX.CFG";
  settings.comment_file = "C:\\COMMENT";
  settings.log_file = "C:\\VORLANX.LOG";
  settings.scanner_program = "C:\\TBAV\\TBSCAN.EXE";
  settings.scanner_switches.assign(1, ' ');  // one blank
}

}  // namespace vorlanx
