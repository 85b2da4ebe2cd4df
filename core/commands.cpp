#include "core/commands.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch.h"
#include "core/log.h"
#include "core/state.h"

namespace vorlanx {

namespace {

// The log messages of the extraction and the creation step. The second
// keeps its closing blank.
constexpr char kUncompressing[] = "Uncompressing %s";
constexpr char kCreating[] = "Creating New Archive %s ";

// One extraction command. Its line is the first part, the archive's path
// without extension, and the third part; the error move line follows it.
struct ExtractionRow {
  ArchiveKind kind;
  const char* first;
  const char* third;
};

// Extraction commands by the kind of the dropped archive: kind, program with
// its switches, third part. HA, LHASFX and RAR have none. ZOO alone takes a
// file pattern instead of the blank.
static const ExtractionRow kExtractionTable[] = {
    {PKZIP2, "PKUNZIP.EXE -d -o", " "},
    {PKZIP1, "PKUNZIP.EXE -d -o", " "},
    {ARJ, "ARJ.EXE x -y -jg+", " "},
    {LHA, "LHA.EXE x /m+ /c+", " "},
    {SQZ, "SQZ.EXE x /o1", " "},
    {HAP, "HAP.EXE e", " "},
    {ARC6, "ARC.EXE xo", " "},
    {PAK, "PAK.EXE E /I", " "},
    {ZOO, "ZOO.EXE x.//", "*"},
    {DWC, "DWC.EXE xw", " "},
    {ICE, "ICE e /m+c", " "},
    {LHARC, "LHARC e /m+c", " "},
    {LARC, "LARC e /o", " "},
    {HYPER, "HYPER.EXE -xo -p", " "},
    {UC2, "UC e", " "},
    {LIMIT, "LIMIT e -y", " "},
};

// One line of a creation command, followed by the error move line. In the
// second part "%s" stands for the new archive's path without extension.
struct CreationLine {
  ArchiveKind kind;
  const char* first;
  const char* second;
  const char* third;
};

// Creation commands by the target kind: kind, program with its switches,
// second part, third part. A kind with several lines has them written in
// this order. HA and RAR have none.
//
// LHASFX takes three lines: LHA makes an ordinary archive, turns it into a
// self-extracting one beside it, and the intermediate .LZH is deleted. That
// DEL has no "@" and is echoed when the batch runs.
static const CreationLine kCreationTable[] = {
    {PKZIP2, "PKZIP.EXE -mexrp -wHS", "%s", "*.*"},
    {PKZIP1, "PKZIP.EXE -mexrp -wHS", "%s", "*.*"},
    {ARJ, "ARJ.EXE m -a+ -r+ -y+ -jm", "%s", "*.*"},
    {LHA, "LHA.EXE m /a+ /r+ /x+ /m", "%s", "*.*"},
    {SQZ, "SQZ.EXE a /S:", "%s", "*.*"},
    {HAP, "HAP.EXE a", "%s", "*.*"},
    {ARC6, "ARC.EXE mz", "%s", "*.*"},
    {PAK, "PAK.EXE M /I", "%s", "*.*"},
    {ZOO, "ZOO.EXE aI", "%s", "*.*"},
    {DWC, "DWC m", "%s", "*.*"},
    {ICE, "ICE a", "%s", "*.*"},
    {LHARC, "LHARC.EXE m /a+ /r+ /x+", "%s", "*.*"},
    {LARC, "LARC.EXE A /r", "%s", "*.*"},
    {HYPER, "HYPER.EXE m -r -p", "%s", "*.*"},
    {UC2, "UC.EXE a -s", "%s", "*.*"},
    {LIMIT, "LIMIT.EXE a -mx -s -p", "%s", "*.*"},
    {LHASFX, "LHA.EXE m /a+ /r+ /x+ /m", "%s", "*.*"},
    {LHASFX, "LHA.EXE s /a+ /m", "%s", " "},
    {LHASFX, "DEL", "%s.LZH", " "},
};

// One comment line, written without a follow-up line.
struct CommentLine {
  std::int16_t Settings::*when;
  ArchiveKind target_a;
  ArchiveKind target_b;
  const char* first;
  const char* second;
  const char* third;
};

// The comment lines, each tested on its own in this order, so that a comment
// is stripped before the new one is set: the switch that asks for the line,
// the two targets it is written for, and the three parts. Their "%s" take,
// left to right across the second and third parts, the new archive's path
// and then CommentFile. PKZIP reads the comment from its standard input, ARJ
// from the file named after -z; NUL gives both an empty one.
static const CommentLine kCommentLines[] = {
    {&Settings::StripComment, PKZIP2, PKZIP1, "@PKZIP -z", "%s", "< NUL"},
    {&Settings::StripComment, ARJ, ARJ, "@ARJ.EXE c", "%s", "-zNUL"},
    {&Settings::AddComment, PKZIP2, PKZIP1, "@PKZIP -z", "%s < %s", " "},
    {&Settings::AddComment, ARJ, ARJ, "@ARJ.EXE c", "%s", "-z%s"},
};

// Fills each "%s" of `pattern`, left to right, with the next of `values`,
// starting at `next`, which moves on past the values used. The values are
// inserted whole and never scanned again, so a '%' in a path stays as it is.
std::string Compose(const char* pattern, const std::vector<std::string>& values,
                    std::size_t& next) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (next < values.size()) out += values[next];
      ++next;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string Compose(const char* pattern, const std::string& value) {
  std::size_t next = 0;
  return Compose(pattern, {value}, next);
}

// A part of a command line: the path itself, a fixed text, or a text
// composed of paths and fixed text, which is formed in TempStr.
std::string CommandPart(const char* pattern, const std::vector<std::string>& values,
                        std::size_t& next) {
  std::string part = Compose(pattern, values, next);
  const std::string_view shape = pattern;
  if (shape != "%s" && shape.find("%s") != std::string_view::npos) text.TempStr = part;
  return part;
}

const ExtractionRow* FindExtraction(ArchiveKind kind) {
  for (const ExtractionRow& row : kExtractionTable) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

}  // namespace

bool HasExtractionCommand(ArchiveKind kind) {
  return FindExtraction(kind) != nullptr;
}

bool HasCreationCommand(ArchiveKind kind) {
  for (const CreationLine& line : kCreationTable) {
    if (line.kind == kind) return true;
  }
  return false;
}

void Expand(const std::string& file) {
  // The log notes the step for every archive, also one nothing can extract.
  text.path = Compose(kUncompressing, file);
  LogWrite(text.path);

  const ExtractionRow* row = FindExtraction(current.Archiver);
  if (row == nullptr) return;
  WriteBat(row->first, BatchPath(file), row->third, FOLLOW_ERROR);
}

void VirusCheck(const std::string& /*ArchiveFile*/) {
  // The scanner is given its switches only: it scans the current directory,
  // the work directory the batch header changed into.
  WriteBat(BatchPath(settings.ScanFile), settings.ScanSwitch, " ", FOLLOW_VIRUS);
}

void ReZip(const std::string& file) {
  text.path = Compose(kCreating, file);
  LogWrite(text.path);

  // The creation line or lines of the target.
  const std::vector<std::string> archive{BatchPath(file)};
  for (const CreationLine& line : kCreationTable) {
    if (line.kind != settings.Selection) continue;
    std::size_t next = 0;
    const std::string second = CommandPart(line.second, archive, next);
    const std::string third = CommandPart(line.third, archive, next);
    WriteBat(line.first, second, third, FOLLOW_ERROR);
  }

  // The comment lines, for the PKZIP and ARJ targets only.
  const std::vector<std::string> values{BatchPath(file), BatchPath(settings.CommentFile)};
  for (const CommentLine& line : kCommentLines) {
    if (!(settings.*line.when)) continue;
    if (settings.Selection != line.target_a && settings.Selection != line.target_b) continue;
    std::size_t next = 0;
    const std::string second = CommandPart(line.second, values, next);
    const std::string third = CommandPart(line.third, values, next);
    WriteBat(line.first, second, third, FOLLOW_NONE);
  }
}

}  // namespace vorlanx
