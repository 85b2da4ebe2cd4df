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

// One command line of the batch: the program with its switches, then two
// more parts, joined by single blanks. In the second and third parts "%s"
// stands for the archive's path without its extension.
struct CommandLine {
  const char* program;  // nullptr: no line
  const char* second;
  const char* third;
};

// Which comment lines a new archive of the kind gets.
enum class CommentStyle : std::uint8_t {
  kNone,   // none
  kPkzip,  // PKZIP reads the comment from its standard input
  kArj,    // ARJ reads it from the file named after -z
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
  CommentStyle comments;             // the comment lines a new archive of it gets
  std::array<const char*, 2> makes;  // extensions of the files its creation makes; nullptr: none
};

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

// True when the batch can extract the kind / make a new archive of it.
bool CanExtract(ArchiveKind kind);
bool CanCreate(ArchiveKind kind);

// The kind's word ("ARJ", "LHASFX", "HA"), "-" for a code without one.
const char* KindWord(ArchiveKind kind);

}  // namespace vorlanx
