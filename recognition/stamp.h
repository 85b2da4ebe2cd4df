// The authenticity-stamp check: whether a ZIP archive carries an -AV stamp
// or an ARJ archive a security envelope.
//
// The records it reads are decoded member by member from their bytes, low
// byte first; every member is signed, as the check compares them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlanx {

// deeparj: the start of an ARJ archive's main header.
//
//   offset  size  member        bytes of the main header
//        0     4  one           header id 60 EA, basic header size
//        4     4  two           first header size, archiver version,
//                               version needed, host OS
//        8     4  three         ARJ flags, security version, file type, reserved
//       12     4  four          date and time of creation
//       16     4  five          date and time of the last change
//       20     4  six           archive size
//       24     2  what_i_need   low 16 bits of the security envelope's position
struct deeparj {
  std::int32_t one;
  std::int32_t two;
  std::int32_t three;
  std::int32_t four;
  std::int32_t five;
  std::int32_t six;
  std::int16_t what_i_need;
};
inline constexpr std::size_t kDeeparjOne = 0;
inline constexpr std::size_t kDeeparjTwo = 4;
inline constexpr std::size_t kDeeparjThree = 8;
inline constexpr std::size_t kDeeparjFour = 12;
inline constexpr std::size_t kDeeparjFive = 16;
inline constexpr std::size_t kDeeparjSix = 20;
inline constexpr std::size_t kDeeparjWhatINeed = 24;
inline constexpr std::size_t kDeeparjSize = 26;

// zipit: a ZIP local file header; the name, the extra field and the
// compressed data follow it in that order.
//
//   offset  size  member      field
//        0     4  sig         50 4B 03 04
//        4     2  xver        version needed to extract
//        6     2  bitflag     general purpose bit flag
//        8     2  method      compression method
//       10     4  timedate    time (10) and date (12) of the last change
//       14     4  crc         CRC-32
//       18     4  compsize    compressed size
//       22     4  fullsize    uncompressed size
//       26     2  namelen     file name length
//       28     2  fieldlen    extra field length
struct zipit {
  std::int32_t sig;
  std::int16_t xver;
  std::int16_t bitflag;
  std::int16_t method;
  std::int32_t timedate;
  std::int32_t crc;
  std::int32_t compsize;
  std::int32_t fullsize;
  std::int16_t namelen;
  std::int16_t fieldlen;
};
inline constexpr std::size_t kZipitSig = 0;
inline constexpr std::size_t kZipitXver = 4;
inline constexpr std::size_t kZipitBitflag = 6;
inline constexpr std::size_t kZipitMethod = 8;
inline constexpr std::size_t kZipitTimedate = 10;
inline constexpr std::size_t kZipitCrc = 14;
inline constexpr std::size_t kZipitCompsize = 18;
inline constexpr std::size_t kZipitFullsize = 22;
inline constexpr std::size_t kZipitNamelen = 26;
inline constexpr std::size_t kZipitFieldlen = 28;
inline constexpr std::size_t kZipitSize = 30;

// zipavit: a ZIP central directory file header.
//
//   offset  size  member        field
//        0     4  sig           50 4B 01 02
//        4     2  ver           version made by
//        6     2  xver          version needed to extract
//        8     2  bitflag       general purpose bit flag
//       10     2  method        compression method
//       12     4  timedate      time and date of the last change
//       16     4  crc           CRC-32
//       20     4  compsize      compressed size
//       24     4  fullsize      uncompressed size
//       28     2  namelen       file name length
//       30     2  fieldlen      extra field length
//       32     2  commentlen    file comment length
//       34     2  disknumstart  disk number start
//       36     2  fileattrib    internal file attributes
//       38     4  extfileatt    external file attributes
//       42     4  offsetlocal   offset of the local header
struct zipavit {
  std::int32_t sig;
  std::int16_t ver;
  std::int16_t xver;
  std::int16_t bitflag;
  std::int16_t method;
  std::int32_t timedate;
  std::int32_t crc;
  std::int32_t compsize;
  std::int32_t fullsize;
  std::int16_t namelen;
  std::int16_t fieldlen;
  std::int16_t commentlen;
  std::int16_t disknumstart;
  std::int16_t fileattrib;
  std::int32_t extfileatt;
  std::int32_t offsetlocal;
};
inline constexpr std::size_t kZipavitSig = 0;
inline constexpr std::size_t kZipavitVer = 4;
inline constexpr std::size_t kZipavitXver = 6;
inline constexpr std::size_t kZipavitBitflag = 8;
inline constexpr std::size_t kZipavitMethod = 10;
inline constexpr std::size_t kZipavitTimedate = 12;
inline constexpr std::size_t kZipavitCrc = 16;
inline constexpr std::size_t kZipavitCompsize = 20;
inline constexpr std::size_t kZipavitFullsize = 24;
inline constexpr std::size_t kZipavitNamelen = 28;
inline constexpr std::size_t kZipavitFieldlen = 30;
inline constexpr std::size_t kZipavitCommentlen = 32;
inline constexpr std::size_t kZipavitDisknumstart = 34;
inline constexpr std::size_t kZipavitFileattrib = 36;
inline constexpr std::size_t kZipavitExtfileatt = 38;
inline constexpr std::size_t kZipavitOffsetlocal = 42;
inline constexpr std::size_t kZipavitSize = 46;

// The records from their bytes.
deeparj DecodeDeeparj(const std::array<std::uint8_t, kDeeparjSize>& b);
zipit DecodeZipit(const std::array<std::uint8_t, kZipitSize>& b);
zipavit DecodeZipavit(const std::array<std::uint8_t, kZipavitSize>& b);

// 1 when the archive current.FullDropFile (a ZIP archive, or ARJ when
// current.Archiver says so) carries a stamp, else 0; also 0 after an error
// box when it cannot be opened. A stamped ZIP archive is logged under
// `file`, the path without its extension.
std::int16_t checkthatav(const std::string& file);

}  // namespace vorlanx
