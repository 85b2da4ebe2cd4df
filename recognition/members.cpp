#include "recognition/members.h"

#include <algorithm>
#include <array>

#include "recognition/little_endian.h"
#include "recognition/stamp.h"

namespace vorlanx {

namespace {

// A ZIP end of central directory record, in full (a comment follows it):
//
//   offset  size  field
//        0     4  signature 50 4B 05 06
//        4     2  number of this disk
//        6     2  disk of the central directory's start
//        8     2  central directory entries on this disk
//       10     2  central directory entries in all
//       12     4  central directory size
//       16     4  central directory offset (ignored: a self-extractor's stub
//                 moves it; the directory ends where this record starts)
//       20     2  comment length
constexpr std::size_t kEndDiskAt = 4;
constexpr std::size_t kEndCentralDiskAt = 6;
constexpr std::size_t kEndDiskEntriesAt = 8;
constexpr std::size_t kEndEntriesAt = 10;
constexpr std::size_t kEndCentralSizeAt = 12;
constexpr std::size_t kEndCommentLengthAt = 20;

// A ZIP central directory header, in full (name, extra field and comment
// follow it):
//
//   offset  size  field
//        0     4  signature 50 4B 01 02
//        4     4  versions made by and needed
//        8     2  general purpose flag
//       10     6  method, time and date
//       16     4  CRC-32
//       20     4  compressed size
//       24     4  uncompressed size
//       28     2  name length
//       30     2  extra field length
//       32     2  comment length
//       34    12  disk, attributes, local header offset
constexpr std::size_t kCentralCrcAt = 16;
constexpr std::size_t kCentralCompressedAt = 20;
constexpr std::size_t kCentralSizeAt = 24;
constexpr std::size_t kCentralNameLengthAt = 28;
constexpr std::size_t kCentralExtraLengthAt = 30;
constexpr std::size_t kCentralCommentLengthAt = 32;

constexpr std::uint32_t kCentralSignature = 0x02014B50;  // 50 4B 01 02
constexpr std::uint32_t kEndSignature = 0x06054B50;      // 50 4B 05 06
// The value of a 32-bit field whose real one stands in a ZIP64 record.
constexpr std::uint32_t kZip64Field = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Count = 0xFFFF;

// An ARJ header: id, basic header size, the basic header, its CRC-32, then
// extended headers (each a 2-byte size, the bytes, a CRC-32) up to one of
// size 0. A basic header size of 0 ends the archive. The basic header of a
// file header:
//
//   offset  size  field
//        0     1  first header size: where the name starts
//        1     3  archiver versions, host system
//        4     1  flags (04: continued in the next volume, 08: continued
//                 from the previous one)
//        5     1  method
//        6     1  file type: 0 binary, 1 text, 3 directory, 4 volume label
//        7     5  reserved, time and date
//       12     4  compressed size: the data that follows the headers
//       16     4  original size
//       20     4  CRC-32 of the original
//       24    ..  position of the name in a volume set, access mode, host data, ...
//  first size ..  name, NUL; comment, NUL
constexpr std::size_t kArjIdSize = 4;  // id and basic header size
constexpr std::size_t kArjFirstSizeAt = 0;
constexpr std::size_t kArjFlagsAt = 4;
constexpr std::size_t kArjFileTypeAt = 6;
constexpr std::size_t kArjCompressedAt = 12;
constexpr std::size_t kArjOriginalAt = 16;
constexpr std::size_t kArjCrcAt = 20;
constexpr std::size_t kArjSmallestFirst = 30;
constexpr std::uint8_t kArjVolumeFlags = 0x04 | 0x08;
constexpr std::uint8_t kArjBinary = 0;
constexpr std::uint8_t kArjMainType = 2;  // the main header's file type
constexpr std::uint8_t kArjText = 1;
constexpr std::uint8_t kArjDirectory = 3;
constexpr std::uint8_t kArjVolumeLabel = 4;
// Extended headers after one basic header: ARJ writes none or one.
constexpr int kArjLargestExtended = 16;

// A file of known size, read at chosen offsets: never past its end.
class Reader {
 public:
  explicit Reader(File& file) : file_(file) {
    if (file_.Seek(0, Whence::End)) size_ = file_.Tell();
  }
  std::int64_t Size() const { return size_; }

  // The `n` bytes at `at`; none unless all of them lie in the file.
  std::optional<std::vector<std::uint8_t>> At(std::int64_t at, std::size_t n) {
    if (at < 0 || at > size_ || static_cast<std::int64_t>(n) > size_ - at) return std::nullopt;
    if (!file_.Seek(at, Whence::Set)) return std::nullopt;
    std::vector<std::uint8_t> bytes(n);
    if (file_.Read(bytes.data(), n) != n) return std::nullopt;
    return bytes;
  }

 private:
  File& file_;
  std::int64_t size_ = -1;
};

// The end record: the last signature in the file's last 65,557 bytes
// whose comment ends with the file.
std::optional<std::int64_t> FindZipEnd(Reader& in) {
  const std::int64_t tail_size = std::min<std::int64_t>(
      in.Size(), static_cast<std::int64_t>(kZipEndSize + kZipLargestComment));
  if (tail_size < static_cast<std::int64_t>(kZipEndSize)) return std::nullopt;
  const std::int64_t tail_at = in.Size() - tail_size;
  const auto tail = in.At(tail_at, static_cast<std::size_t>(tail_size));
  if (!tail) return std::nullopt;
  for (std::size_t at = tail->size() - kZipEndSize + 1; at-- > 0;) {
    if (LeUint32At(*tail, at) != kEndSignature) continue;
    const std::size_t comment = LeUint16At(*tail, at + kEndCommentLengthAt);
    if (at + kZipEndSize + comment == tail->size()) return tail_at + static_cast<std::int64_t>(at);
  }
  return std::nullopt;
}

std::optional<std::vector<ArchiveMember>> ListZip(File& archive) {
  Reader in(archive);
  const std::optional<std::int64_t> end_at = FindZipEnd(in);
  if (!end_at) return std::nullopt;
  const auto end = in.At(*end_at, kZipEndSize);
  if (!end) return std::nullopt;
  const std::uint16_t entries = LeUint16At(*end, kEndEntriesAt);
  const std::uint32_t central_size = LeUint32At(*end, kEndCentralSizeAt);
  // One disk, and no ZIP64 record standing in for the counts.
  if (LeUint16At(*end, kEndDiskAt) != 0 || LeUint16At(*end, kEndCentralDiskAt) != 0 ||
      LeUint16At(*end, kEndDiskEntriesAt) != entries || entries == kZip64Count ||
      central_size == kZip64Field || central_size > *end_at) {
    return std::nullopt;
  }

  std::vector<ArchiveMember> members;
  std::int64_t at = *end_at - central_size;
  for (std::uint16_t i = 0; i < entries; ++i) {
    const auto header = in.At(at, kZipCentralSize);
    if (!header || LeUint32At(*header, 0) != kCentralSignature) return std::nullopt;
    const std::size_t name_length = LeUint16At(*header, kCentralNameLengthAt);
    const std::int64_t next = at + static_cast<std::int64_t>(kZipCentralSize + name_length) +
                              LeUint16At(*header, kCentralExtraLengthAt) +
                              LeUint16At(*header, kCentralCommentLengthAt);
    const std::uint32_t size = LeUint32At(*header, kCentralSizeAt);
    if (name_length == 0 || next > *end_at || size == kZip64Field ||
        LeUint32At(*header, kCentralCompressedAt) == kZip64Field) {
      return std::nullopt;
    }
    const auto name = in.At(at + static_cast<std::int64_t>(kZipCentralSize), name_length);
    if (!name) return std::nullopt;
    ArchiveMember member{std::string(name->begin(), name->end()), size,
                         LeUint32At(*header, kCentralCrcAt), false};
    member.directory = member.name.back() == '/' || member.name.back() == '\\';
    members.push_back(std::move(member));
    at = next;
  }
  // The entries fill the directory exactly.
  if (at != *end_at) return std::nullopt;
  return members;
}

// The ARJ header at `at`: its basic header (checked against its CRC), and
// where the next header starts, after the extended headers and, for
// `with_data`, the compressed data. An empty basic header: the end.
struct ArjHeader {
  std::vector<std::uint8_t> basic;  // the basic header; empty at the archive's end
  std::int64_t next;                // where the next header starts
};

std::optional<ArjHeader> ReadArjHeader(Reader& in, std::int64_t at, bool with_data) {
  const auto id = in.At(at, kArjIdSize);
  if (!id || (*id)[0] != 0x60 || (*id)[1] != 0xEA) return std::nullopt;
  const std::uint16_t basic_size = LeUint16At(*id, kArjBasicSizeAt);
  if (basic_size == 0) return ArjHeader{{}, at + static_cast<std::int64_t>(kArjIdSize)};
  if (basic_size > kArjLargestBasic) return std::nullopt;
  at += static_cast<std::int64_t>(kArjIdSize);
  auto basic = in.At(at, basic_size + 4u);
  if (!basic || Crc32(basic->data(), basic_size) != LeUint32At(*basic, basic_size)) {
    return std::nullopt;
  }
  at += basic_size + 4;
  basic->resize(basic_size);
  for (int extended = 0;; ++extended) {
    const auto size = in.At(at, 2);
    if (!size || extended > kArjLargestExtended) return std::nullopt;
    const std::uint16_t n = LeUint16At(*size, 0);
    at += 2;
    if (n == 0) break;
    at += n + 4;
  }
  if (with_data) {
    if (basic->size() <= kArjCompressedAt + 4) return std::nullopt;
    at += LeUint32At(*basic, kArjCompressedAt);
  }
  if (at > in.Size()) return std::nullopt;
  return ArjHeader{std::move(*basic), at};
}

std::optional<std::vector<ArchiveMember>> ListArj(File& archive) {
  const std::optional<std::int64_t> main_at = FindArjMainHeader(archive);
  if (!main_at) return std::nullopt;
  Reader in(archive);
  const std::optional<ArjHeader> main = ReadArjHeader(in, *main_at, false);
  if (!main || main->basic.size() <= kArjFileTypeAt ||
      main->basic[kArjFileTypeAt] != kArjMainType) {
    return std::nullopt;
  }

  std::vector<ArchiveMember> members;
  std::int64_t at = main->next;
  for (;;) {
    const std::optional<ArjHeader> header = ReadArjHeader(in, at, true);
    if (!header) return std::nullopt;
    if (header->basic.empty()) return members;
    const std::vector<std::uint8_t>& b = header->basic;
    const std::size_t first = b[kArjFirstSizeAt];
    const std::uint8_t type = b[kArjFileTypeAt];
    if (first < kArjSmallestFirst || first >= b.size() || (b[kArjFlagsAt] & kArjVolumeFlags) ||
        (type != kArjBinary && type != kArjText && type != kArjDirectory &&
         type != kArjVolumeLabel)) {
      return std::nullopt;
    }
    const auto name_end = std::find(b.begin() + static_cast<std::ptrdiff_t>(first), b.end(), 0);
    if (name_end == b.end() || name_end == b.begin() + static_cast<std::ptrdiff_t>(first)) {
      return std::nullopt;
    }
    if (type != kArjVolumeLabel) {
      if (members.size() == kLargestMemberCount) return std::nullopt;
      members.push_back({std::string(b.begin() + static_cast<std::ptrdiff_t>(first), name_end),
                         LeUint32At(b, kArjOriginalAt), LeUint32At(b, kArjCrcAt),
                         type == kArjDirectory});
    }
    at = header->next;
  }
}

}  // namespace

std::optional<std::vector<ArchiveMember>> ListMembers(File& archive, ArchiveKind kind) {
  if (kind == ARJ) return ListArj(archive);
  if (kind == PKZIP1 || kind == PKZIP2) return ListZip(archive);
  return std::nullopt;
}

}  // namespace vorlanx
