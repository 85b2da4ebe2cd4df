// Archive identification: which archiver made a file, by its name, its first
// bytes and, for executables, the signatures of self-extractor stubs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/state.h"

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

// `brute` compares positions 1 to kWindowEnd of its area; position 0 is
// never looked at.
inline constexpr std::size_t kWindowEnd = 100;
using SearchArea = std::span<const std::uint8_t, kWindowEnd + 1>;

// 1 when `p` without its first character occurs as one run within a[1] to
// a[100], else 0. A signature of one character, or an empty one, is always
// found.
int brute(SearchArea a, std::string_view p);

// The kind of the archive at `file` (an upper-cased DOS path), or 0 when it
// is none that is known. A file that cannot be opened gives 0 after an error
// box that names current.DropFile.
ArchiveKind CHKF(const std::string& file);

}  // namespace vorlanx
