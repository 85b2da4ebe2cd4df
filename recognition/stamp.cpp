#include "recognition/stamp.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "recognition/little_endian.h"

namespace vorlanx {

namespace {

// A member whose compressed size is above this ends the walk: one million,
// not 2 to the 20th.
constexpr std::int32_t kLargestMember = 1000000;
// Internal attributes above this, with external attributes, mark a stamp.
constexpr std::int16_t kStampAttribAbove = 2;

// Record signatures, as the little-endian fields read them.
constexpr std::uint32_t kZipCentralSignature = 0x02014B50;  // 50 4B 01 02
constexpr std::uint8_t kZipEndSignature[] = {0x50, 0x4B, 0x05, 0x06};
constexpr std::uint8_t kArjId[] = {0x60, 0xEA};

// A DOS executable's header: its last page's bytes and its page count give
// the size of the stub, after which a self-extractor's archive begins.
//
//   offset  size  field
//        0     2  "MZ"
//        2     2  bytes in the last 512-byte page; 0: the page is full
//        4     2  pages, the last one included
constexpr std::size_t kExeHeaderSize = 6;
constexpr std::size_t kExeLastPageAt = 2;
constexpr std::size_t kExePagesAt = 4;
constexpr std::uint32_t kExePage = 512;
// How far after the stub the ARJ main header is looked for.
constexpr std::size_t kArjSearchWindow = 65536;

// A record of N bytes from where the stream stands. It starts cleared, so a
// read cut short by the end of the file leaves the missing fields 0.
template <std::size_t N>
std::array<std::uint8_t, N> ReadRecord(File& fp) {
  std::array<std::uint8_t, N> bytes{};
  fp.Read(bytes.data(), bytes.size());
  return bytes;
}

// Skips `count` bytes of a name one by one, stopping at the end of the file.
void SkipName(File& fp, std::int16_t count) {
  std::uint8_t byte = 0;
  for (std::int16_t k = 0; k < count; ++k) {
    if (fp.Read(&byte, 1) == 0) return;
  }
}

// The ZIP walk: from the start of the file, skip each local header with its
// name, extra field and data, until a header ends the walk. Leaves the
// stream behind the 30 bytes of that header.
//
// A hostile extra-field length (negative, taken as signed) can move the
// stream back onto a header already read, and the walk would go round for
// ever. So a move backwards, or one that cannot be made, ends the walk at
// the header that asked for it. Every header then lies past the name before
// it: the walk reads each byte of the file at most once.
void ZipWalk(File& fp) {
  for (;;) {
    const std::int64_t start = fp.Tell();
    const ZipLocalHeader local = DecodeZipLocalHeader(ReadRecord<kZipLocalSize>(fp));

    // The end: no name, or a size out of range. Both signed, so a name
    // length of 32768 and more and a size of 2147483648 and more are
    // negative and end it too.
    if (local.name_length < 1 || local.compressed_size < 1 ||
        local.compressed_size > kLargestMember) {
      return;
    }

    SkipName(fp, local.name_length);

    // On by the extra field and the compressed data.
    const std::int64_t move = std::int64_t{local.extra_length} + local.compressed_size;
    if (move < 0 || !fp.Seek(move, Whence::Cur)) {
      fp.Seek(start + static_cast<std::int64_t>(kZipLocalSize), Whence::Set);
      return;
    }
  }
}

// Reads `n` bytes from `offset` into a buffer, fewer where the file ends.
std::vector<std::uint8_t> ReadAt(File& fp, std::int64_t offset, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  if (!fp.Seek(offset, Whence::Set)) return {};
  bytes.resize(fp.Read(bytes.data(), n));
  return bytes;
}

bool IsStamp(const ZipCentralHeader& central) {
  // Internal attributes above 2, signed, and external ones.
  return central.internal_attributes > kStampAttribAbove && central.external_attributes != 0;
}

// The ZIP archive's first central directory header as its end record
// names it; none when the file has no end record within its last
// 65,557 bytes (the record and the longest comment).
std::optional<ZipCentralHeader> CentralHeaderFromEnd(File& fp) {
  if (!fp.Seek(0, Whence::End)) return std::nullopt;
  const std::int64_t size = fp.Tell();
  const std::int64_t tail_size =
      std::min<std::int64_t>(size, static_cast<std::int64_t>(kZipEndSize + kZipLargestComment));
  const std::vector<std::uint8_t> tail =
      ReadAt(fp, size - tail_size, static_cast<std::size_t>(tail_size));
  if (tail.size() < kZipEndSize) return std::nullopt;
  // The last end record: searched from the end backwards.
  for (std::size_t at = tail.size() - kZipEndSize + 1; at-- > 0;) {
    if (!std::equal(std::begin(kZipEndSignature), std::end(kZipEndSignature), tail.begin() + at)) {
      continue;
    }
    std::array<std::uint8_t, kZipEndSize> end{};
    std::copy_n(tail.begin() + at, kZipEndSize, end.begin());
    const ZipEndRecord record = DecodeZipEndRecord(end);
    if (!fp.Seek(record.central_offset, Whence::Set)) return std::nullopt;
    return DecodeZipCentralHeader(ReadRecord<kZipCentralSize>(fp));
  }
  return std::nullopt;
}

// The ARJ main header's bytes at `at`, fewer where the file ends (the rest 0).
ArjMainHeader ArjMainHeaderAt(File& fp, std::int64_t at) {
  const std::vector<std::uint8_t> bytes = ReadAt(fp, at, kArjHeaderSize);
  std::array<std::uint8_t, kArjHeaderSize> header{};
  std::copy(bytes.begin(), bytes.end(), header.begin());
  return DecodeArjMainHeader(header);
}

}  // namespace

std::optional<std::int64_t> FindArjMainHeader(File& fp) {
  const std::vector<std::uint8_t> start = ReadAt(fp, 0, kArjHeaderSize);
  if (start.size() >= 2 && start[0] == kArjId[0] && start[1] == kArjId[1]) return 0;
  if (start.size() < kExeHeaderSize || start[0] != 'M' || start[1] != 'Z') return std::nullopt;

  const std::uint32_t pages = LeUint16At(start, kExePagesAt);
  const std::uint32_t last = LeUint16At(start, kExeLastPageAt);
  const std::uint32_t stub = pages * kExePage - (last == 0 ? 0 : kExePage - last);
  const std::vector<std::uint8_t> window = ReadAt(fp, stub, kArjSearchWindow + kArjLargestBasic);
  for (std::size_t at = 0; at + kArjHeaderSize <= window.size() && at < kArjSearchWindow; ++at) {
    if (window[at] != kArjId[0] || window[at + 1] != kArjId[1]) continue;
    const std::uint16_t basic = LeUint16At(window, at + kArjBasicSizeAt);
    if (basic < 1 || basic > kArjLargestBasic) continue;
    const std::size_t crc_at = at + kArjBasicAt + basic;
    if (crc_at + 4 > window.size()) continue;
    if (Crc32(window.data() + at + kArjBasicAt, basic) != LeUint32At(window, crc_at)) continue;
    return static_cast<std::int64_t>(stub) + static_cast<std::int64_t>(at);
  }
  return std::nullopt;
}

ArjMainHeader DecodeArjMainHeader(const std::array<std::uint8_t, kArjHeaderSize>& b) {
  return {LeUint16<kArjBasicSizeAt>(b), LeUint32<kArjEnvelopeAt>(b)};
}

ZipLocalHeader DecodeZipLocalHeader(const std::array<std::uint8_t, kZipLocalSize>& b) {
  return {LeInt32<kZipLocalCompressedAt>(b), LeInt16<kZipLocalNameLengthAt>(b),
          LeInt16<kZipLocalExtraLengthAt>(b)};
}

ZipCentralHeader DecodeZipCentralHeader(const std::array<std::uint8_t, kZipCentralSize>& b) {
  return {LeUint32<kZipCentralSignatureAt>(b), LeInt16<kZipCentralInternalAt>(b),
          LeInt32<kZipCentralExternalAt>(b)};
}

ZipEndRecord DecodeZipEndRecord(const std::array<std::uint8_t, kZipEndSize>& b) {
  return {LeUint32<kZipEndCentralAt>(b)};
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t n) {
  // The reflected polynomial 04C11DB7, bit by bit: headers are short.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool HasAuthenticityStamp(File& archive, ArchiveKind kind) {
  // ARJ: the security envelope's position stands in the main header, all
  // 32 bits of it.
  if (kind == ARJ) {
    const std::optional<std::int64_t> at = FindArjMainHeader(archive);
    return at.has_value() && ArjMainHeaderAt(archive, *at).envelope_position != 0;
  }

  // ZIP: walk the local headers. In an ordinary archive the walk ends at
  // the first central directory header, whose uncompressed size's high word
  // stands where a local header has its name length. Only a record that is
  // a central directory header is judged: the walk also ends at an empty
  // member or a large one, and then the end record names the central
  // directory.
  ZipWalk(archive);
  if (archive.Seek(-static_cast<std::int64_t>(kZipLocalSize), Whence::Cur)) {
    const ZipCentralHeader ended = DecodeZipCentralHeader(ReadRecord<kZipCentralSize>(archive));
    if (ended.signature == kZipCentralSignature) return IsStamp(ended);
  }
  const std::optional<ZipCentralHeader> central = CentralHeaderFromEnd(archive);
  return central.has_value() && central->signature == kZipCentralSignature && IsStamp(*central);
}

bool MadeWithMaximumCompression(File& zip) {
  // The bytes are read as they are: a text-mode read could shift them.
  std::array<std::uint8_t, kZipLocalSize> head{};
  const std::size_t got = zip.Read(head.data(), head.size());
  return got > kZipLocalFlagAt && head[kZipLocalFlagAt] == kZipDeflatedMaximum;
}

}  // namespace vorlanx
