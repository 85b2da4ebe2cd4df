#include "recognition/stamp.h"

#include "recognition/little_endian.h"

namespace vorlanx {

namespace {

// A member whose compressed size is above this ends the walk: one million,
// not 2 to the 20th.
constexpr std::int32_t kLargestMember = 1000000;
// Internal attributes above this, with external attributes, mark a stamp.
constexpr std::int16_t kStampAttribAbove = 2;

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

}  // namespace

ArjMainHeader DecodeArjMainHeader(const std::array<std::uint8_t, kArjHeaderSize>& b) {
  return {LeInt16<kArjEnvelopeAt>(b)};
}

ZipLocalHeader DecodeZipLocalHeader(const std::array<std::uint8_t, kZipLocalSize>& b) {
  return {LeInt32<kZipLocalCompressedAt>(b), LeInt16<kZipLocalNameLengthAt>(b),
          LeInt16<kZipLocalExtraLengthAt>(b)};
}

ZipCentralHeader DecodeZipCentralHeader(const std::array<std::uint8_t, kZipCentralSize>& b) {
  return {LeInt16<kZipCentralInternalAt>(b), LeInt32<kZipCentralExternalAt>(b)};
}

bool HasAuthenticityStamp(File& archive, ArchiveKind kind) {
  // ARJ: an envelope's position stands in the main header. An envelope at
  // a multiple of 65536 has a low word of 0 and goes unseen.
  if (kind == ARJ) {
    return DecodeArjMainHeader(ReadRecord<kArjHeaderSize>(archive)).envelope_low != 0;
  }

  // ZIP: walk the local headers. In an ordinary archive the walk ends at
  // the first central directory header, whose uncompressed size's high word
  // stands where a local header has its name length.
  ZipWalk(archive);

  // The 46 bytes from the start of the header that ended the walk, judged
  // as a central directory header. A file shorter than one header has
  // nothing there to judge.
  if (!archive.Seek(-static_cast<std::int64_t>(kZipLocalSize), Whence::Cur)) return false;
  const ZipCentralHeader central = DecodeZipCentralHeader(ReadRecord<kZipCentralSize>(archive));

  // The stamp: internal attributes above 2, signed, and external ones.
  return central.internal_attributes > kStampAttribAbove && central.external_attributes != 0;
}

}  // namespace vorlanx
