// The archivers Vorlanx knows: each kind's code and everything the program
// holds about it, in one table. The identification, the configuration
// reader and the batch's command lines all read it from here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorlanx {

// An archiver format, as a 16-bit signed code. 0 means "not an archive".
using ArchiveKind = std::int16_t;

// The codes, contiguous and in this order.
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
  // The target before any configuration names one: no valid target.
  NO_TARGET = 99,
};

inline constexpr ArchiveKind kFirstKind = PKZIP2;
inline constexpr ArchiveKind kLastKind = RAR;

// The named placeholders of the command lines' parts: the path of the
// archive the line works on without its extension (the extraction's: the
// dropped archive's whole path), and the file a comment line reads the
// comment from.
inline constexpr std::string_view kArchivePlaceholder = "$Archive";
inline constexpr std::string_view kCommentFilePlaceholder = "$CommentFile";

// One command line of the batch: the program with its switches, then two
// more parts, joined by single blanks. The parts may hold the placeholders
// above.
struct CommandLine {
  const char* program;  // nullptr: no line
  const char* second;   // mostly the archive's path
  const char* third;    // what follows it: files, a redirection, a switch, or a blank
};

// Up to three creation lines; the self-extracting LHA target needs three.
inline constexpr std::size_t kMaxCreationLines = 3;

// Everything about one kind.
struct Archiver {
  ArchiveKind kind;
  const char* word;        // its name in configuration files and --identify; nullptr: none
  bool target;             // a configuration file can choose it as the target
  bool listed;             // a CONVERT line can name it
  const char* extension;   // the name test's extension text; nullptr: none
  CommandLine extraction;  // how the batch extracts it
  std::array<CommandLine, kMaxCreationLines> creation;  // how the batch makes one, in order
  CommandLine strip_comment;         // how a new archive of it loses its comment; none: no line
  CommandLine add_comment;           // how a new archive of it gets the comment file's text
  std::array<const char*, 2> makes;  // extensions of the files its creation makes; nullptr: none
};

namespace archiver_rows {

inline constexpr CommandLine kNone{nullptr, nullptr, nullptr};

// The one-line creation of most kinds: the program, the new archive's path
// without extension, and every file of the work folder.
constexpr std::array<CommandLine, kMaxCreationLines> Packs(const char* program) {
  return {CommandLine{program, "$Archive", "*.*"}, kNone, kNone};
}

// The extraction of most kinds: the program and the archive's path; the
// third part is a blank, so the line ends in two.
constexpr CommandLine Unpacks(const char* program) {
  return {program, "$Archive", " "};
}

// PKZIP's comment lines (both ZIP kinds'): it reads the comment from its
// standard input. The program is named without its extension, as the
// batch has always named it there. ARJ reads it from the file named after
// -z. DOSBox's NUL reads as endless zero bytes, not as an empty file: a
// comment is stripped by reading it from an empty file of the program's own.
inline constexpr CommandLine kPkzipStripsComment{"PKZIP -z", "$Archive", "< $CommentFile"};
inline constexpr CommandLine kPkzipAddsComment{"PKZIP -z", "$Archive < $CommentFile", " "};
inline constexpr CommandLine kArjComment{"ARJ.EXE c", "$Archive", "-z$CommentFile"};

}  // namespace archiver_rows

// One row per kind, in code order. HA has a word for --identify but no
// configuration line can name it; LHASFX is a target only; HA and RAR are
// recognised and cannot be extracted.
//
// ZOO's extraction takes a file pattern instead of the closing blank. The
// self-extracting LHA target makes an ordinary LHA archive, turns it into a
// self-extractor beside it and deletes the intermediate .LZH; that DEL has
// no "@" and is echoed when the batch runs. The files a creation makes are
// the archive's path without extension with each of `makes` added. Only
// the ZIP kinds and ARJ take comments.
// clang-format off
inline constexpr Archiver kArchivers[] = {
    {.kind = PKZIP2, .word = "PKZIP2", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::Unpacks("PKUNZIP.EXE -d -o"),
     .creation = archiver_rows::Packs("PKZIP.EXE -mexrp -wHS"),
     .strip_comment = archiver_rows::kPkzipStripsComment,
     .add_comment = archiver_rows::kPkzipAddsComment, .makes = {".ZIP", nullptr}},
    {.kind = PKZIP1, .word = "PKZIP1", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::Unpacks("PKUNZIP.EXE -d -o"),
     .creation = archiver_rows::Packs("PKZIP.EXE -mexrp -wHS"),
     .strip_comment = archiver_rows::kPkzipStripsComment,
     .add_comment = archiver_rows::kPkzipAddsComment, .makes = {".ZIP", nullptr}},
    {.kind = ARJ, .word = "ARJ", .target = true, .listed = true, .extension = ".ARJ",
     .extraction = archiver_rows::Unpacks("ARJ.EXE x -y -jg+"),
     .creation = archiver_rows::Packs("ARJ.EXE m -a+ -r+ -y+ -jm"),
     .strip_comment = archiver_rows::kArjComment, .add_comment = archiver_rows::kArjComment,
     .makes = {".ARJ", nullptr}},
    {.kind = LHA, .word = "LHA", .target = true, .listed = true, .extension = ".LZH",
     .extraction = archiver_rows::Unpacks("LHA.EXE x /m+ /c+"),
     .creation = archiver_rows::Packs("LHA.EXE m /a+ /r+ /x+ /m"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".LZH", nullptr}},
    {.kind = SQZ, .word = "SQZ", .target = true, .listed = true, .extension = ".SQZ",
     .extraction = archiver_rows::Unpacks("SQZ.EXE x /o1"),
     .creation = archiver_rows::Packs("SQZ.EXE a /S:"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".SQZ", nullptr}},
    {.kind = HAP, .word = "HAP", .target = true, .listed = true, .extension = ".HAP",
     .extraction = archiver_rows::Unpacks("HAP.EXE e"), .creation = archiver_rows::Packs("HAP.EXE a"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".HAP", nullptr}},
    {.kind = ARC6, .word = "ARC6", .target = true, .listed = true, .extension = ".ARC",
     .extraction = archiver_rows::Unpacks("ARC.EXE xo"), .creation = archiver_rows::Packs("ARC.EXE mz"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".ARC", nullptr}},
    {.kind = PAK, .word = "PAK", .target = true, .listed = true, .extension = ".PAK",
     .extraction = archiver_rows::Unpacks("PAK.EXE E /I"),
     .creation = archiver_rows::Packs("PAK.EXE M /I"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".PAK", nullptr}},
    {.kind = ZOO, .word = "ZOO", .target = true, .listed = true, .extension = ".ZOO",
     .extraction = {"ZOO.EXE x.//", "$Archive", "*"}, .creation = archiver_rows::Packs("ZOO.EXE aI"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".ZOO", nullptr}},
    {.kind = DWC, .word = "DWC", .target = true, .listed = true, .extension = ".DWC",
     .extraction = archiver_rows::Unpacks("DWC.EXE xw"), .creation = archiver_rows::Packs("DWC m"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".DWC", nullptr}},
    {.kind = ICE, .word = "ICE", .target = true, .listed = true, .extension = ".ICE",
     .extraction = archiver_rows::Unpacks("ICE e /m+c"), .creation = archiver_rows::Packs("ICE a"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".ICE", nullptr}},
    {.kind = LHARC, .word = "LHARC", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::Unpacks("LHARC e /m+c"),
     .creation = archiver_rows::Packs("LHARC.EXE m /a+ /r+ /x+"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".LZH", nullptr}},
    {.kind = LARC, .word = "LARC", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::Unpacks("LARC e /o"),
     .creation = archiver_rows::Packs("LARC.EXE A /r"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".LZS", nullptr}},
    {.kind = HYPER, .word = "HYPER", .target = true, .listed = true, .extension = ".HYP",
     .extraction = archiver_rows::Unpacks("HYPER.EXE -xo -p"),
     .creation = archiver_rows::Packs("HYPER.EXE m -r -p"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".HYP", nullptr}},
    {.kind = UC2, .word = "UC2", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::Unpacks("UC e"), .creation = archiver_rows::Packs("UC.EXE a -s"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".UC2", nullptr}},
    {.kind = HA, .word = "HA", .target = false, .listed = false, .extension = nullptr,
     .extraction = archiver_rows::kNone,
     .creation = {archiver_rows::kNone, archiver_rows::kNone, archiver_rows::kNone},
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {nullptr, nullptr}},
    {.kind = LIMIT, .word = "LIMIT", .target = true, .listed = true, .extension = ".LIM",
     .extraction = archiver_rows::Unpacks("LIMIT e -y"),
     .creation = archiver_rows::Packs("LIMIT.EXE a -mx -s -p"),
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".LIM", nullptr}},
    {.kind = LHASFX, .word = "LHASFX", .target = true, .listed = false, .extension = nullptr,
     .extraction = archiver_rows::kNone,
     .creation = {CommandLine{"LHA.EXE m /a+ /r+ /x+ /m", "$Archive", "*.*"},
                  CommandLine{"LHA.EXE s /a+ /m", "$Archive", " "},
                  CommandLine{"DEL", "$Archive.LZH", " "}},
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {".LZH", ".EXE"}},
    {.kind = RAR, .word = "RAR", .target = true, .listed = true, .extension = nullptr,
     .extraction = archiver_rows::kNone,
     .creation = {archiver_rows::kNone, archiver_rows::kNone, archiver_rows::kNone},
     .strip_comment = archiver_rows::kNone, .add_comment = archiver_rows::kNone,
     .makes = {nullptr, nullptr}},
};
// clang-format on

// A text of at most N - 1 characters made at compile time, its end marked
// by a 0.
template <std::size_t N>
struct ConstantText {
  char text[N] = {};
  std::size_t size = 0;

  constexpr void Append(const char* part) {
    for (; *part != '\0'; ++part) text[size++] = *part;  // past N: not a constant
  }
};

// `before`, the words of the kinds a drop can meet that the batch cannot
// extract, joined by ", ", then `after`: made from the table at compile
// time, for texts that name these kinds. A kind without an extraction that
// the batch can make is made only (LHASFX: its archives are found as LHA),
// and a drop never meets it.
template <std::size_t N>
constexpr ConstantText<N> WithKindsThatCannotBeExtracted(const char* before, const char* after) {
  ConstantText<N> out;
  out.Append(before);
  bool first = true;
  for (const Archiver& a : kArchivers) {
    if (a.word == nullptr || a.extraction.program != nullptr) continue;
    if (a.creation[0].program != nullptr) continue;
    if (!first) out.Append(", ");
    out.Append(a.word);
    first = false;
  }
  out.Append(after);
  return out;
}

// The row of `kind`, nullptr for a code without one (0, 99, ...).
const Archiver* FindArchiver(ArchiveKind kind);

// Every row, in code order.
std::span<const Archiver> Archivers();

// The kinds whose extension text the identification's name stage looks
// for, in the order it tries them.
std::span<const ArchiveKind> NameTestOrder();

// The kinds a CONVERT line can name, in the order they are appended to the
// conversion list.
std::span<const ArchiveKind> ConversionOrder();

// True when the batch can extract the kind / make a new archive of it /
// strip or set the comment of a new archive of it.
bool CanExtract(ArchiveKind kind);
bool CanCreate(ArchiveKind kind);
bool TakesComments(ArchiveKind kind);

// The kind's word ("ARJ", "LHASFX", "HA"), "-" for a code without one.
const char* KindWord(ArchiveKind kind);

}  // namespace vorlanx
