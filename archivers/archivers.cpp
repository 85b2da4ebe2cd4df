#include "archivers/archivers.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace vorlanx {

namespace {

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
// Every '$' of a row's line begins a placeholder the batch fills: the
// archive's path anywhere, the comment's file in the comment lines only.
constexpr bool NamesKnownPlaceholders(const CommandLine& line, bool comment) {
  for (const char* part : {line.second, line.third}) {
    if (part == nullptr) continue;
    const std::string_view text = part;
    for (std::size_t at = text.find('$'); at != std::string_view::npos;
         at = text.find('$', at + 1)) {
      const std::string_view rest = text.substr(at);
      if (!rest.starts_with(kArchivePlaceholder) &&
          !(comment && rest.starts_with(kCommentFilePlaceholder))) {
        return false;
      }
    }
  }
  return true;
}
constexpr bool EveryPlaceholderKnown() {
  for (const Archiver& a : kArchivers) {
    if (!NamesKnownPlaceholders(a.extraction, false)) return false;
    for (const CommandLine& line : a.creation) {
      if (!NamesKnownPlaceholders(line, false)) return false;
    }
    if (!NamesKnownPlaceholders(a.strip_comment, true)) return false;
    if (!NamesKnownPlaceholders(a.add_comment, true)) return false;
  }
  return true;
}
static_assert(EveryPlaceholderKnown(), "every placeholder of the table is one the batch fills");
// A kind takes both comment lines or neither: the drop checks the comment
// files for a target that takes comments at all.
constexpr bool BothCommentLinesOrNone() {
  for (const Archiver& a : kArchivers) {
    if ((a.strip_comment.program == nullptr) != (a.add_comment.program == nullptr)) return false;
  }
  return true;
}
static_assert(BothCommentLinesOrNone(), "a kind has both comment lines or none");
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

bool TakesComments(ArchiveKind kind) {
  const Archiver* a = FindArchiver(kind);
  return a != nullptr && a->strip_comment.program != nullptr;
}

const char* KindWord(ArchiveKind kind) {
  const Archiver* a = FindArchiver(kind);
  return a != nullptr && a->word != nullptr ? a->word : "-";
}

}  // namespace vorlanx
