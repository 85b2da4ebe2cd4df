// Archive identification: which archiver made a file, by its name, its first
// bytes and, for executables, the signatures of self-extractor stubs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archivers/archivers.h"
#include "platform/platform.h"

namespace vorlanx {

// The work area of one identification: the line buffer `sbuf` directly
// followed by the block buffer `buf`, so that a search that starts in the
// line buffer runs on into the block buffer.
//
//   work-area byte   0 ............ 49 | 50 ............... 150
//                    sbuf 0 ....... 49 | buf 0 ............ 100
inline constexpr std::size_t kSbufSize = 50;
inline constexpr std::size_t kBufSize = 101;
inline constexpr std::size_t kSbufAt = 0;
inline constexpr std::size_t kBufAt = kSbufAt + kSbufSize;
inline constexpr std::size_t kWorkAreaSize = kSbufSize + kBufSize;
using WorkArea = std::array<std::uint8_t, kWorkAreaSize>;

// A signature search compares positions 1 to kWindowEnd of its area;
// position 0 is never looked at.
inline constexpr std::size_t kWindowEnd = 100;
using SearchArea = std::span<const std::uint8_t, kWindowEnd + 1>;

// True when `signature` without its first character occurs as one run
// within a[1] to a[100]. A signature of one character, or an empty one, is
// always found.
bool ContainsSignature(SearchArea a, std::string_view signature);

// What the identification found, and what kept it from reading the file.
// A file shorter than the first read (20 bytes) is no archive, and no
// problem either: no header of any kind fits into it.
struct Identification {
  enum class Problem {
    kNone,
    kCannotOpen,  // the file cannot be opened: kind is 0
    kReadFailed,  // the first read obtained less than the file holds: kind is what the rest found
  };
  ArchiveKind kind;  // the kind, or 0 when it is none that is known
  Problem problem;   // for the caller to tell the user
  // Kind 0 for a file that begins with a ZIP local header: the low byte of
  // its version needed to extract (45 for 4.5), one that the DOS archivers
  // cannot read. Otherwise none.
  std::optional<std::uint8_t> zip_version;
};

// Which archiver made the file at `path`, an upper-cased DOS path. The
// name stage decides without opening the file. The tests for an extension
// text look at the file's own name only, not at its folders'.
// When `keep` is given, the file the content stages opened is handed over
// through it (none when the name decided or it could not be opened), so
// that later steps need not open it again.
Identification IdentifyArchive(Platform& platform, const std::string& path,
                               std::unique_ptr<File>* keep = nullptr);

}  // namespace vorlanx
