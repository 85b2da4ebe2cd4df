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

#include "platform/platform.h"
#include "recognition/archivers.h"

namespace vorlanx {

// The start of an ARJ archive's main header.
//
//   offset  size  field
//        0     2  header id 60 EA
//        2     2  basic header size
//        4     1  first header size ... (archiver version, flags, dates)
//       20     4  archive size
//       24     2  low 16 bits of the security envelope's position
inline constexpr std::size_t kArjHeaderSize = 26;
inline constexpr std::size_t kArjEnvelopeAt = 24;
struct ArjMainHeader {
  std::int16_t envelope_low;  // low word of the security envelope's position; 0: none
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
inline constexpr std::size_t kZipCentralInternalAt = 36;
inline constexpr std::size_t kZipCentralExternalAt = 38;
struct ZipCentralHeader {
  std::int16_t internal_attributes;  // internal file attributes
  std::int32_t external_attributes;  // external file attributes
};

// The records from their bytes.
ArjMainHeader DecodeArjMainHeader(const std::array<std::uint8_t, kArjHeaderSize>& b);
ZipLocalHeader DecodeZipLocalHeader(const std::array<std::uint8_t, kZipLocalSize>& b);
ZipCentralHeader DecodeZipCentralHeader(const std::array<std::uint8_t, kZipCentralSize>& b);

// True when `archive`, read from its start, carries a stamp: a security
// envelope when `kind` is ARJ, else an -AV stamp of a ZIP archive.
bool HasAuthenticityStamp(File& archive, ArchiveKind kind);

}  // namespace vorlanx
