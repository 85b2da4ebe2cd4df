#include "archivers/archivers.h"

#include <cstddef>
#include <iterator>

namespace vorlanx {

namespace {

constexpr CommandLine kNone{nullptr, nullptr, nullptr};

// The one-line creation of most kinds: the program, the new archive's path
// without extension, and every file of the work folder.
constexpr std::array<CommandLine, kMaxCreationLines> Packs(const char* program) {
  return {CommandLine{program, "%s", "*.*"}, kNone, kNone};
}

// The extraction of most kinds: the program and the archive's path; the
// third part is a blank, so the line ends in two.
constexpr CommandLine Unpacks(const char* program) {
  return {program, "%s", " "};
}

// One row per kind, in code order. HA has a word for --identify but no
// configuration line can name it; LHASFX is a target only; HA and RAR are
// recognised and cannot be extracted.
//
// ZOO's extraction takes a file pattern instead of the closing blank. The
// self-extracting LHA target makes an ordinary LHA archive, turns it into a
// self-extractor beside it and deletes the intermediate .LZH; that DEL has
// no "@" and is echoed when the batch runs. The files a creation makes are
// the archive's path without extension with each of `makes` added.
// clang-format off
constexpr Archiver kArchivers[] = {
    {.kind = PKZIP2, .word = "PKZIP2", .target = true, .listed = true, .extension = nullptr,
     .extraction = Unpacks("PKUNZIP.EXE -d -o"), .creation = Packs("PKZIP.EXE -mexrp -wHS"),
     .comments = CommentStyle::kPkzip, .makes = {".ZIP", nullptr}},
    {.kind = PKZIP1, .word = "PKZIP1", .target = true, .listed = true, .extension = nullptr,
     .extraction = Unpacks("PKUNZIP.EXE -d -o"), .creation = Packs("PKZIP.EXE -mexrp -wHS"),
     .comments = CommentStyle::kPkzip, .makes = {".ZIP", nullptr}},
    {.kind = ARJ, .word = "ARJ", .target = true, .listed = true, .extension = ".ARJ",
     .extraction = Unpacks("ARJ.EXE x -y -jg+"), .creation = Packs("ARJ.EXE m -a+ -r+ -y+ -jm"),
     .comments = CommentStyle::kArj, .makes = {".ARJ", nullptr}},
    {.kind = LHA, .word = "LHA", .target = true, .listed = true, .extension = ".LZH",
     .extraction = Unpacks("LHA.EXE x /m+ /c+"), .creation = Packs("LHA.EXE m /a+ /r+ /x+ /m"),
     .comments = CommentStyle::kNone, .makes = {".LZH", nullptr}},
    {.kind = SQZ, .word = "SQZ", .target = true, .listed = true, .extension = ".SQZ",
     .extraction = Unpacks("SQZ.EXE x /o1"), .creation = Packs("SQZ.EXE a /S:"),
     .comments = CommentStyle::kNone, .makes = {".SQZ", nullptr}},
    {.kind = HAP, .word = "HAP", .target = true, .listed = true, .extension = ".HAP",
     .extraction = Unpacks("HAP.EXE e"), .creation = Packs("HAP.EXE a"),
     .comments = CommentStyle::kNone, .makes = {".HAP", nullptr}},
    {.kind = ARC6, .word = "ARC6", .target = true, .listed = true, .extension = ".ARC",
     .extraction = Unpacks("ARC.EXE xo"), .creation = Packs("ARC.EXE mz"),
     .comments = CommentStyle::kNone, .makes = {".ARC", nullptr}},
    {.kind = PAK, .word = "PAK", .target = true, .listed = true, .extension = ".PAK",
     .extraction = Unpacks("PAK.EXE E /I"), .creation = Packs("PAK.EXE M /I"),
     .comments = CommentStyle::kNone, .makes = {".PAK", nullptr}},
    {.kind = ZOO, .word = "ZOO", .target = true, .listed = true, .extension = ".ZOO",
     .extraction = {"ZOO.EXE x.//", "%s", "*"}, .creation = Packs("ZOO.EXE aI"),
     .comments = CommentStyle::kNone, .makes = {".ZOO", nullptr}},
    {.kind = DWC, .word = "DWC", .target = true, .listed = true, .extension = ".DWC",
     .extraction = Unpacks("DWC.EXE xw"), .creation = Packs("DWC m"),
     .comments = CommentStyle::kNone, .makes = {".DWC", nullptr}},
    {.kind = ICE, .word = "ICE", .target = true, .listed = true, .extension = ".ICE",
     .extraction = Unpacks("ICE e /m+c"), .creation = Packs("ICE a"),
     .comments = CommentStyle::kNone, .makes = {".ICE", nullptr}},
    {.kind = LHARC, .word = "LHARC", .target = true, .listed = true, .extension = nullptr,
     .extraction = Unpacks("LHARC e /m+c"), .creation = Packs("LHARC.EXE m /a+ /r+ /x+"),
     .comments = CommentStyle::kNone, .makes = {".LZH", nullptr}},
    {.kind = LARC, .word = "LARC", .target = true, .listed = true, .extension = nullptr,
     .extraction = Unpacks("LARC e /o"), .creation = Packs("LARC.EXE A /r"),
     .comments = CommentStyle::kNone, .makes = {".LZS", nullptr}},
    {.kind = HYPER, .word = "HYPER", .target = true, .listed = true, .extension = ".HYP",
     .extraction = Unpacks("HYPER.EXE -xo -p"), .creation = Packs("HYPER.EXE m -r -p"),
     .comments = CommentStyle::kNone, .makes = {".HYP", nullptr}},
    {.kind = UC2, .word = "UC2", .target = true, .listed = true, .extension = nullptr,
     .extraction = Unpacks("UC e"), .creation = Packs("UC.EXE a -s"),
     .comments = CommentStyle::kNone, .makes = {".UC2", nullptr}},
    {.kind = HA, .word = "HA", .target = false, .listed = false, .extension = nullptr,
     .extraction = kNone, .creation = {kNone, kNone, kNone},
     .comments = CommentStyle::kNone, .makes = {nullptr, nullptr}},
    {.kind = LIMIT, .word = "LIMIT", .target = true, .listed = true, .extension = ".LIM",
     .extraction = Unpacks("LIMIT e -y"), .creation = Packs("LIMIT.EXE a -mx -s -p"),
     .comments = CommentStyle::kNone, .makes = {".LIM", nullptr}},
    {.kind = LHASFX, .word = "LHASFX", .target = true, .listed = false, .extension = nullptr,
     .extraction = kNone,
     .creation = {CommandLine{"LHA.EXE m /a+ /r+ /x+ /m", "%s", "*.*"},
                  CommandLine{"LHA.EXE s /a+ /m", "%s", " "},
                  CommandLine{"DEL", "%s.LZH", " "}},
     .comments = CommentStyle::kNone, .makes = {".LZH", ".EXE"}},
    {.kind = RAR, .word = "RAR", .target = true, .listed = true, .extension = nullptr,
     .extraction = kNone, .creation = {kNone, kNone, kNone},
     .comments = CommentStyle::kNone, .makes = {nullptr, nullptr}},
};
// clang-format on

// Rows are found by code minus the first code: one row per code, in order.
constexpr bool OneRowPerCode() {
  for (std::size_t i = 0; i < std::size(kArchivers); ++i) {
    if (kArchivers[i].kind != kFirstKind + static_cast<int>(i)) return false;
  }
  return std::size(kArchivers) == kLastKind - kFirstKind + 1;
}
static_assert(OneRowPerCode(), "one row per kind, in code order");

// The name stage's order; not the code order, so that a path holding two
// extension texts keeps the kind it always had.
constexpr ArchiveKind kNameTestOrder[] = {
    ARJ, LHA, HAP, SQZ, ARC6, PAK, ICE, ZOO, DWC, HYPER, LIMIT,
};

// The conversion list's order: code order, but RAR before UC2.
constexpr ArchiveKind kConversionOrder[] = {
    PKZIP2, PKZIP1, ARJ,   LHA,  SQZ,   HAP, ARC6, PAK,   ZOO,
    DWC,    ICE,    LHARC, LARC, HYPER, RAR, UC2,  LIMIT,
};

// The orders name each kind of their kind once: every kind with a name test,
// every kind a CONVERT line can name, and no other.
template <std::size_t N>
constexpr bool OrderOf(const ArchiveKind (&order)[N], bool (*has)(const Archiver&)) {
  std::size_t expected = 0;
  for (const Archiver& a : kArchivers) expected += has(a) ? 1 : 0;
  if (expected != N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    if (order[i] < kFirstKind || order[i] > kLastKind) return false;
    if (!has(kArchivers[order[i] - kFirstKind])) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (order[j] == order[i]) return false;
    }
  }
  return true;
}
static_assert(OrderOf(kNameTestOrder, [](const Archiver& a) { return a.extension != nullptr; }),
              "the name stage's order lists exactly the kinds with a name test");
// A kind the batch can make names the file it makes: the batch deletes an
// original only once that file is there.
constexpr bool EveryCreationNamesItsFile() {
  for (const Archiver& a : kArchivers) {
    if (a.creation[0].program != nullptr && a.makes[0] == nullptr) return false;
  }
  return true;
}
static_assert(EveryCreationNamesItsFile(), "every kind the batch makes has its extension");
static_assert(OrderOf(kConversionOrder, [](const Archiver& a) { return a.listed; }),
              "the conversion order lists exactly the kinds a CONVERT line can name");

}  // namespace

const Archiver* FindArchiver(ArchiveKind kind) {
  if (kind < kFirstKind || kind > kLastKind) return nullptr;
  return &kArchivers[kind - kFirstKind];
}

std::span<const Archiver> Archivers() {
  return kArchivers;
}

std::span<const ArchiveKind> NameTestOrder() {
  return kNameTestOrder;
}

std::span<const ArchiveKind> ConversionOrder() {
  return kConversionOrder;
}

bool CanExtract(ArchiveKind kind) {
  const Archiver* a = FindArchiver(kind);
  return a != nullptr && a->extraction.program != nullptr;
}

bool CanCreate(ArchiveKind kind) {
  const Archiver* a = FindArchiver(kind);
  return a != nullptr && a->creation[0].program != nullptr;
}

const char* KindWord(ArchiveKind kind) {
  const Archiver* a = FindArchiver(kind);
  return a != nullptr && a->word != nullptr ? a->word : "-";
}

}  // namespace vorlanx
