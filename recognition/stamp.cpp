#include "recognition/stamp.h"

#include <memory>

#include "core/log.h"
#include "core/state.h"
#include "recognition/le.h"
#include "recognition/message.h"
#include "shell/platform.h"

namespace vorlanx {

namespace {

// A member whose compressed size is above this ends the walk: one million,
// not 2 to the 20th.
constexpr std::int32_t kLargestMember = 1000000;
// Internal attributes above this, with external attributes, mark a stamp.
constexpr std::int16_t kStampAttribAbove = 2;

// A record of N bytes from where the stream stands. It starts cleared, so a
// read cut short by the end of the file leaves the missing members 0.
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
    const zipit Ziphdr = DecodeZipit(ReadRecord<kZipitSize>(fp));

    // The end: no name, or a size out of range. Both signed, so a name
    // length of 32768 and more and a size of 2147483648 and more are
    // negative and end it too.
    if (Ziphdr.namelen < 1 || Ziphdr.compsize < 1 || Ziphdr.compsize > kLargestMember) return;

    SkipName(fp, Ziphdr.namelen);

    // On by the extra field and the compressed data.
    const std::int64_t move = std::int64_t{Ziphdr.fieldlen} + Ziphdr.compsize;
    if (move < 0 || !fp.Seek(move, Whence::Cur)) {
      fp.Seek(start + static_cast<std::int64_t>(kZipitSize), Whence::Set);
      return;
    }
  }
}

}  // namespace

deeparj DecodeDeeparj(const std::array<std::uint8_t, kDeeparjSize>& b) {
  return {LeInt32<kDeeparjOne>(b),      LeInt32<kDeeparjTwo>(b),  LeInt32<kDeeparjThree>(b),
          LeInt32<kDeeparjFour>(b),     LeInt32<kDeeparjFive>(b), LeInt32<kDeeparjSix>(b),
          LeInt16<kDeeparjWhatINeed>(b)};
}

zipit DecodeZipit(const std::array<std::uint8_t, kZipitSize>& b) {
  return {LeInt32<kZipitSig>(b),      LeInt16<kZipitXver>(b),     LeInt16<kZipitBitflag>(b),
          LeInt16<kZipitMethod>(b),   LeInt32<kZipitTimedate>(b), LeInt32<kZipitCrc>(b),
          LeInt32<kZipitCompsize>(b), LeInt32<kZipitFullsize>(b), LeInt16<kZipitNamelen>(b),
          LeInt16<kZipitFieldlen>(b)};
}

zipavit DecodeZipavit(const std::array<std::uint8_t, kZipavitSize>& b) {
  return {LeInt32<kZipavitSig>(b),          LeInt16<kZipavitVer>(b),
          LeInt16<kZipavitXver>(b),         LeInt16<kZipavitBitflag>(b),
          LeInt16<kZipavitMethod>(b),       LeInt32<kZipavitTimedate>(b),
          LeInt32<kZipavitCrc>(b),          LeInt32<kZipavitCompsize>(b),
          LeInt32<kZipavitFullsize>(b),     LeInt16<kZipavitNamelen>(b),
          LeInt16<kZipavitFieldlen>(b),     LeInt16<kZipavitCommentlen>(b),
          LeInt16<kZipavitDisknumstart>(b), LeInt16<kZipavitFileattrib>(b),
          LeInt32<kZipavitExtfileatt>(b),   LeInt32<kZipavitOffsetlocal>(b)};
}

std::int16_t checkthatav(const std::string& file) {
  // The archive itself, with its extension; `file` only names it in the log.
  // The handle belongs to this call and closes on every return.
  const std::unique_ptr<File> fp = platform().Open(current.FullDropFile, "rb");
  if (!fp) {
    ErrorMsg("Problems opening file to check -AV stamp", 0);
    return 0;
  }

  // ARJ: an envelope's position stands in the main header. An envelope at
  // a multiple of 65536 has a low word of 0 and goes unseen.
  if (current.Archiver == ARJ) {
    const deeparj Arjhdr = DecodeDeeparj(ReadRecord<kDeeparjSize>(*fp));
    return Arjhdr.what_i_need != 0 ? 1 : 0;
  }

  // ZIP: walk the local headers. In an ordinary archive the walk ends at
  // the first central directory header, whose uncompressed size's high word
  // stands where a local header has its name length.
  ZipWalk(*fp);

  // The 46 bytes from the start of the header that ended the walk, judged
  // as a central directory header.
  // A file shorter than one header has nothing there to judge.
  if (!fp->Seek(-static_cast<std::int64_t>(kZipitSize), Whence::Cur)) return 0;
  const zipavit Zipavhdr = DecodeZipavit(ReadRecord<kZipavitSize>(*fp));

  // The stamp: internal attributes above 2, signed, and external ones.
  if (Zipavhdr.fileattrib > kStampAttribAbove && Zipavhdr.extfileatt != 0) {
    text.Extras = FillIn("%s is -AV Stamped", file);
    LogWrite(text.Extras);  // while the archive is still open
    return 1;
  }
  return 0;
}

}  // namespace vorlanx
