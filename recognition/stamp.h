// The authenticity-stamp check: whether a ZIP archive carries an -AV stamp
// or an ARJ archive a security envelope.
//
// The records it reads are decoded field by field from their bytes, low
// byte first; only the fields the check looks at are decoded, each signed,
// as the check compares them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "archivers/archivers.h"
#include "platform/platform.h"

namespace vorlanx {

// An ARJ header: the header id 60 EA, the basic header's size, the basic
// header, and its CRC-32. The start of the main header's basic header:
//
//   offset  size  field
//        0     2  header id 60 EA
//        2     2  basic header size (1 to 2600)
//        4     1  first header size ... (archiver version, flags, dates)
//       20     4  archive size
//       24     4  position of the security envelope; 0: none
//  4 + size    4  CRC-32 of the basic header's bytes
inline constexpr std::size_t kArjHeaderSize = 28;
inline constexpr std::size_t kArjBasicSizeAt = 2;
inline constexpr std::size_t kArjBasicAt = 4;
inline constexpr std::size_t kArjEnvelopeAt = 24;
inline constexpr std::uint16_t kArjLargestBasic = 2600;
struct ArjMainHeader {
  std::uint16_t basic_size;         // bytes of the basic header
  std::uint32_t envelope_position;  // where the security envelope is; 0: none
};

// A ZIP local file header; the name, the extra field and the compressed
// data follow it in that order.
//
//   offset  size  field
//        0     4  signature 50 4B 03 04
//        4     2  version needed to extract
//        6     2  general purpose bit flag
//        8     2  compression method
//       10     4  time and date of the last change
//       14     4  CRC-32
//       18     4  compressed size
//       22     4  uncompressed size
//       26     2  file name length
//       28     2  extra field length
inline constexpr std::size_t kZipLocalSize = 30;
inline constexpr std::size_t kZipLocalFlagAt = 6;
inline constexpr std::size_t kZipLocalCompressedAt = 18;
inline constexpr std::size_t kZipLocalNameLengthAt = 26;
inline constexpr std::size_t kZipLocalExtraLengthAt = 28;
struct ZipLocalHeader {
  std::int32_t compressed_size;  // bytes of data after the name and extra field
  std::int16_t name_length;      // bytes of the file name
  std::int16_t extra_length;     // bytes of the extra field
};

// A ZIP central directory file header.
//
//   offset  size  field
//        0     4  signature 50 4B 01 02
//        4    32  versions, flag, method, time, CRC, sizes, name, extra
//                 and comment lengths, disk number
//       36     2  internal file attributes
//       38     4  external file attributes
//       42     4  offset of the local header
inline constexpr std::size_t kZipCentralSize = 46;
inline constexpr std::size_t kZipCentralSignatureAt = 0;
inline constexpr std::size_t kZipCentralInternalAt = 36;
inline constexpr std::size_t kZipCentralExternalAt = 38;
struct ZipCentralHeader {
  std::uint32_t signature;           // 50 4B 01 02 when it is one
  std::int16_t internal_attributes;  // internal file attributes
  std::int32_t external_attributes;  // external file attributes
};

// The end of central directory record, the last record of a ZIP archive
// (a comment of up to 65,535 bytes may follow it).
//
//   offset  size  field
//        0     4  signature 50 4B 05 06
//        4    12  disk numbers, entry counts, central directory size
//       16     4  offset of the central directory from the archive's start
//       20     2  comment length
inline constexpr std::size_t kZipEndSize = 22;
inline constexpr std::size_t kZipEndCentralAt = 16;
inline constexpr std::size_t kZipLargestComment = 65535;
struct ZipEndRecord {
  std::uint32_t central_offset;  // where the first central directory header is
};

// The low byte of the general purpose flag of a local header PKZIP 2 made
// with its maximum compression (deflated, -ex).
inline constexpr std::uint8_t kZipDeflatedMaximum = 2;

// The records from their bytes.
ArjMainHeader DecodeArjMainHeader(const std::array<std::uint8_t, kArjHeaderSize>& b);
ZipLocalHeader DecodeZipLocalHeader(const std::array<std::uint8_t, kZipLocalSize>& b);
ZipCentralHeader DecodeZipCentralHeader(const std::array<std::uint8_t, kZipCentralSize>& b);
ZipEndRecord DecodeZipEndRecord(const std::array<std::uint8_t, kZipEndSize>& b);

// The CRC-32 of `n` bytes, as ARJ (and ZIP) compute it.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t n);

// Where the ARJ main header is: at the start of a plain ARJ file; in a
// self-extractor, the first header id after the stub whose basic header
// size is 1 to 2,600 and whose CRC-32 matches, as ARJ finds an archive
// inside another file. None when there is none.
std::optional<std::int64_t> FindArjMainHeader(File& archive);

// True for the kinds whose archives can carry an authenticity stamp: ARJ
// (its security envelope) and both ZIP kinds (PKZIP's -AV stamp).
constexpr bool CanCarryStamp(ArchiveKind kind) {
  return kind == ARJ || kind == PKZIP1 || kind == PKZIP2;
}

// True when `archive`, read from its start, carries a stamp: a security
// envelope when `kind` is ARJ, else an -AV stamp of a ZIP archive. Only a
// real ARJ main header (at the start, or after a self-extractor's stub)
// and a real central directory header are judged; a file without one is
// not stamped.
bool HasAuthenticityStamp(File& archive, ArchiveKind kind);

// True when `zip`, read from its start, is a ZIP archive made with maximum
// compression: the low byte of its first local header's general purpose
// flag is kZipDeflatedMaximum. Nothing else of the header is judged.
bool MadeWithMaximumCompression(File& zip);

}  // namespace vorlanx
