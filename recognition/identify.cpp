#include "recognition/identify.h"

#include <algorithm>
#include <memory>

#include "platform/text.h"
#include "recognition/little_endian.h"

namespace vorlanx {

namespace {

// --- Tables -----------------------------------------------------------------
// Marks are byte runs written as text; a byte above 7F stands as a \x escape.

// Name stage: an extension text anywhere in the file's own name (the path's
// last component) decides without the file being opened. The texts and
// their order are the archiver table's.

// What a header test asks for besides its mark.
enum class Also : std::uint8_t {
  kNothing,
  kLhaHeader,  // an LHA file header: the method's closing '-', a level, a length that fits it
  kZooMagic,   // ZOO's magic number at byte 20, after the text of its archive header
  kHaType,     // HA: the first member's type is one of HA's, and the header is no text
  kNoText,     // the format fixes nothing more: the header is no text
  kSdnPath,    // the file's own name contains ".SDN"
};

// Header stage, in order, on the first 20 bytes (and, for LHA, LARC and
// ZOO, the 4 after them). Marks of a few bytes that plain text may begin
// with are confirmed by a further field of the format, as its published
// description gives it:
// - LHA and LARC ("-lh", "-lz" at byte 2): the LHA file header, as lhasa
//   reads it (lib/lha_file_header.c) and file(1)'s magic checks it
//   (magic/Magdir/archive, "lharc-file"): see LhaHeaderFits.
// - LIMIT: "LM" and 1A, the signature of Wikidata's entry Q105854591
//   ("Limit compressed archive").
// - HA: file(1)'s magic (magic/Magdir/archive, "HA archiver"): the low four
//   bits of byte 4 are the first member's type, 0 (CPY), 1 (ASC), 2 (HSC),
//   E (a folder) or F (special). A text byte can be one of them (a space is
//   type 0), so the header must not be text either.
// - SQZ: file(1)'s magic fixes "HLSQZ" and nothing more: no text.
// - HYPER: the File Format List 2.0 (Max Maischein), HYP: 1A, then the
//   method, "HP" (compressed) or "ST" (stored).
// - HAP: file(1)'s magic: 91 before "3HF".
// - ZOO: the archive header of zoo.h, as file(1)'s magic reads it
//   ("Zoo archiver"): after 20 bytes of text, the magic number FDC4A7DC at
//   byte 20, low byte first (DC A7 C4 FD).
// Columns: the header byte at which the mark begins, the mark, what else
// must hold, the kind.
struct HeaderTest {
  std::size_t at;
  std::string_view mark;
  Also also;
  ArchiveKind kind;
};
// clang-format off
static const HeaderTest kHeaderTests[] = {
    {2, "-lh",         Also::kLhaHeader, LHA},
    {0, "LM\x1A",      Also::kNothing,   LIMIT},
    {2, "-lz",         Also::kLhaHeader, LARC},
    {0, "HA",          Also::kHaType,    HA},
    {0, "HLSQZ",       Also::kNoText,    SQZ},
    {0, "\x1AHP",      Also::kNothing,   HYPER},
    {0, "\x1AST",      Also::kNothing,   HYPER},
    {0, "\x1A",        Also::kSdnPath,   PAK},
    {0, "\x91" "3HF",  Also::kNothing,   HAP},
    {0, "ZOO",         Also::kZooMagic,  ZOO},
};
// clang-format on

// Line tests, in order: the line bytes from byte 0 on. The ZIP marks are a
// local header's signature and the low byte of its version needed to
// extract: 1.0 and 1.1 are the first PKZIP, 2.0 the second. RAR's and UC2's
// marks end in the bytes that file(1)'s magic fixes after their names
// (magic/Magdir/archive: "Rar!" 1A 07, which RAR 5 shares, and "UC2" 1A).
// Columns: the mark, the kind.
struct LineTest {
  std::string_view mark;
  ArchiveKind kind;
};
// clang-format off
static const LineTest kLineTests[] = {
    {"Rar!\x1A\x07", RAR},
    {"PK\x03\x04\x0A", PKZIP1},
    {"PK\x03\x04\x0B", PKZIP1},
    {"PK\x03\x04\x14", PKZIP2},
    {"\x60\xEA", ARJ},
    {"UC2\x1A", UC2},
};
// clang-format on

// Which window a signature is looked for in.
enum class SearchIn : std::uint8_t {
  kNone,
  kLineWindow,   // work-area bytes 1 to 100: sbuf from its byte 1, then buf
  kBlockWindow,  // buf bytes 1 to 100
};

// Self-extractor tests on what the first reads left, in order; a row
// matches when everything it names holds. The "MZ" runs are the start of a
// DOS executable header, the size of the stub's last page and, in the
// five-byte runs, the low byte of its page count: they pick out stubs by
// their size. Columns: the line byte at which `line_mark` begins, the line
// mark (empty: none), a run the line text must contain (empty: none), the
// window searched, the signature that must be found there, the kind.
struct StubTest {
  std::size_t at;
  std::string_view line_mark;
  std::string_view line_has;
  SearchIn window;
  std::string_view signature;
  ArchiveKind kind;
};
static const StubTest kStubTests[] = {
    {10, "\x16\x06\x16\x06\x9D", {}, SearchIn::kNone, {}, ZOO},
    {0, {}, "MZ\x99\x01\x11", SearchIn::kNone, {}, PAK},
    {0, {}, {}, SearchIn::kLineWindow, "SFX 1.13", LHARC},
    {0, {}, {}, SearchIn::kLineWindow, "SFX by LAR", LARC},
    {0, {}, {}, SearchIn::kLineWindow, "SFX 2.12", LHA},
    {0, {}, {}, SearchIn::kLineWindow, "SFX 2.13", LHA},
    {0, {}, "MZ\xBA\x01\x06", SearchIn::kNone, {}, PKZIP2},
    {0, {}, "MZ\x9A\x01", SearchIn::kBlockWindow, "KWARE", PKZIP2},
    {0, {}, "MZ\xF5\x01", SearchIn::kBlockWindow, "KWARE", PKZIP2},
    {0, {}, {}, SearchIn::kBlockWindow, "LHice's", ICE},
    {0, {}, {}, SearchIn::kBlockWindow, "SFX 1.", LHA},
    {0, {}, {}, SearchIn::kBlockWindow, "SFX 2.", LHA},
    {0, {}, "MZ\xEF\x01\x19", SearchIn::kBlockWindow, "KWARE", PKZIP1},
    {0, {}, "MZ\xAC\x01", SearchIn::kBlockWindow, "PKLITE", SQZ},
    {0, {}, {}, SearchIn::kBlockWindow, "RJSX", ARJ},
};

// Self-extractor tests that first read a block of their own, in order. Each
// read replaces only the bytes it obtains, so the block window also holds
// what the reads before it left. Columns: where the read starts, counted
// from the start of the file or (negative) from its end; how many bytes it
// asks for; the signature looked for in the block window; the kind.
struct TailTest {
  std::int64_t offset;
  Whence from;
  std::size_t count;
  std::string_view signature;
  ArchiveKind kind;
};
static const TailTest kTailTests[] = {
    {770, Whence::Set, 100, "Extract un-Pack", ARC6},
    {500, Whence::Set, 45, "SFX by LAR", LARC},
    {-20, Whence::End, 20, "DWC", DWC},
};

// The first read: one block of this size, from the start of the file.
constexpr std::size_t kHeaderRead = 20;
// The bytes after it that confirm an LHA, LARC or ZOO header.
constexpr std::size_t kBeyondRead = 4;
// A ZIP local header's signature; its version needed to extract follows.
constexpr std::string_view kZipLocalHeader = "PK\x03\x04";
constexpr std::size_t kZipVersionAt = 4;
// ZOO's magic number (zoo_tag of zoo.h's archive header), at byte 20.
constexpr std::uint32_t kZooMagic = 0xFDC4A7DC;
// HA's member types, the low four bits of byte 4.
static const std::uint8_t kHaTypes[] = {0x0, 0x1, 0x2, 0xE, 0xF};
// The block read after the line read, from the start of the file.
constexpr std::size_t kBlockRead = 100;
// A line read places at most this many bytes, then a zero; sbuf's last byte
// is never written.
constexpr std::size_t kLineMax = kSbufSize - 2;
constexpr std::uint8_t kLineFeed = 0x0A;

// --- Reads ------------------------------------------------------------------

// Reads up to `count` bytes from where the stream stands into buf 0 onward.
// Only the bytes obtained are placed; the rest of buf keeps what it held,
// and buf's last byte is never filled.
std::size_t ReadBlock(File& fp, WorkArea& area, std::size_t count) {
  return fp.Read(area.data() + kBufAt, std::min(count, kBufSize - 1));
}

// The same from a position. A position that cannot be reached (before the
// start of the file) obtains nothing: the stream is not read from wherever
// an earlier read left it.
std::size_t ReadBlockAt(File& fp, WorkArea& area, std::int64_t offset, Whence from,
                        std::size_t count) {
  if (!fp.Seek(offset, from)) return 0;
  return ReadBlock(fp, area, count);
}

// The line read: the bytes from where the stream stands up to and including
// the first line feed, at most kLineMax of them, then a zero, at sbuf 0
// onward. When no byte is obtained, sbuf is left as it was.
void ReadLine(File& fp, WorkArea& area) {
  std::array<std::uint8_t, kLineMax> line{};
  const std::size_t got = fp.Read(line.data(), line.size());
  if (got == 0) return;
  const auto obtained = line.begin() + static_cast<std::ptrdiff_t>(got);
  const auto lf = std::find(line.begin(), obtained, kLineFeed);
  const auto end = lf == obtained ? obtained : lf + 1;
  const auto placed = std::copy(line.begin(), end, area.begin() + kSbufAt);
  *placed = 0;
}

// The 4 bytes after the first read, read when a header test first asks for
// them and kept for the tests after it; the stream is put back at the start
// of the file, where the line read begins.
class Beyond {
 public:
  explicit Beyond(File& fp) : fp_(fp) {}
  Beyond(const Beyond&) = delete;
  Beyond& operator=(const Beyond&) = delete;

  // File bytes 20 onward, as many of the 4 as the file holds.
  std::span<const std::uint8_t> Bytes() {
    if (!read_) {
      read_ = true;
      if (fp_.Seek(kHeaderRead, Whence::Set)) got_ = fp_.Read(bytes_.data(), bytes_.size());
      fp_.Seek(0, Whence::Set);
    }
    return std::span<const std::uint8_t>(bytes_).first(got_);
  }

 private:
  File& fp_;                                       // the file being identified
  bool read_ = false;                              // whether the bytes were read
  std::size_t got_ = 0;                            // how many of them the file held
  std::array<std::uint8_t, kBeyondRead> bytes_{};  // file bytes 20 to 23
};

// --- Tests ------------------------------------------------------------------

std::span<const std::uint8_t, kSbufSize> Sbuf(const WorkArea& area) {
  return std::span<const std::uint8_t, kSbufSize>(area.data() + kSbufAt, kSbufSize);
}
std::span<const std::uint8_t, kBufSize> Buf(const WorkArea& area) {
  return std::span<const std::uint8_t, kBufSize>(area.data() + kBufAt, kBufSize);
}

bool SameByte(std::uint8_t byte, char c) {
  return byte == static_cast<std::uint8_t>(c);
}

// True when `bytes` holds `mark` from byte `at` on.
bool MarkAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view mark) {
  return at <= bytes.size() && mark.size() <= bytes.size() - at &&
         std::equal(mark.begin(), mark.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t byte) { return SameByte(byte, c); });
}

// The line text: sbuf up to its first zero byte.
std::span<const std::uint8_t> LineText(const WorkArea& area) {
  const auto sbuf = Sbuf(area);
  const auto zero = std::find(sbuf.begin(), sbuf.end(), std::uint8_t{0});
  return sbuf.first(static_cast<std::size_t>(zero - sbuf.begin()));
}

bool HasRun(std::span<const std::uint8_t> bytes, std::string_view run) {
  return std::search(bytes.begin(), bytes.end(), run.begin(), run.end(), SameByte) != bytes.end();
}

// True when the file's own name (the path's last component, `name`)
// contains `text`: a folder named OLD.ARC or X.EXE says nothing of the
// files in it.
bool NameHas(std::string_view name, std::string_view text) {
  return name.find(text) != std::string_view::npos;
}

bool WindowHolds(const WorkArea& area, SearchIn window, std::string_view signature) {
  switch (window) {
    case SearchIn::kLineWindow:
      return ContainsSignature(SearchArea(area.data() + kSbufAt, kWindowEnd + 1), signature);
    case SearchIn::kBlockWindow:
      return ContainsSignature(SearchArea(area.data() + kBufAt, kWindowEnd + 1), signature);
    case SearchIn::kNone:
      break;
  }
  return true;
}

// True when every byte of `bytes` is text: a letter, a digit, a
// punctuation mark, a blank, a tab, CR or LF.
bool IsText(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
    return (b >= 0x20 && b <= 0x7E) || b == '\t' || b == '\r' || b == '\n';
  });
}

// The LHA file header after its method's "-lh" or "-lz" at byte 2, as lhasa
// reads it (lib/lha_file_header.c): the method's closing '-' at byte 6 and
// the header's level, 0 to 3, at byte 20, as file(1)'s magic checks them;
// and a length that fits the level: levels 0 and 1 give the length after
// the first two bytes in byte 0, at least 22 and 25 bytes (the fixed fields
// and an empty name); level 2 gives the whole header's length in the word
// at byte 0, at least 26; level 3 gives its word size there, 4.
bool LhaHeaderFits(std::span<const std::uint8_t> header, Beyond& beyond) {
  if (!SameByte(header[6], '-')) return false;
  const auto after = beyond.Bytes();
  if (after.empty()) return false;
  const std::uint16_t word = LeUint16At(header, 0);
  switch (after[0]) {
    case 0:
      return header[0] >= 22;
    case 1:
      return header[0] >= 25;
    case 2:
      return word >= 26;
    case 3:
      return word == 4;
    default:
      return false;
  }
}

// `first`: the bytes the first read obtained; `beyond`: the 4 after them.
bool HeaderMatches(const WorkArea& area, const HeaderTest& t, std::string_view name,
                   std::span<const std::uint8_t> first, Beyond& beyond) {
  const auto header = Buf(area);
  if (!MarkAt(header, t.at, t.mark)) return false;
  switch (t.also) {
    case Also::kLhaHeader:
      return LhaHeaderFits(header, beyond);
    case Also::kZooMagic: {
      const auto after = beyond.Bytes();
      return after.size() == kBeyondRead && LeUint32At(after, 0) == kZooMagic;
    }
    case Also::kHaType: {
      const std::uint8_t type = header[4] & 0x0F;
      return std::find(std::begin(kHaTypes), std::end(kHaTypes), type) != std::end(kHaTypes) &&
             !IsText(first);
    }
    case Also::kNoText:
      return !IsText(first);
    case Also::kSdnPath:
      return NameHas(name, ".SDN");
    case Also::kNothing:
      break;
  }
  return true;
}

bool StubMatches(const WorkArea& area, const StubTest& t) {
  if (!t.line_mark.empty() && !MarkAt(Sbuf(area), t.at, t.line_mark)) return false;
  if (!t.line_has.empty() && !HasRun(LineText(area), t.line_has)) return false;
  return WindowHolds(area, t.window, t.signature);
}

}  // namespace

bool ContainsSignature(SearchArea a, std::string_view p) {
  // m is the last index of the signature. With m below 1 there is nothing
  // past the first character to find: found, without reading p[1].
  const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(p.size()) - 1;
  if (m < 1) return true;
  const std::size_t n = kWindowEnd;
  std::size_t i = 1;
  std::size_t j = 1;
  // Each mismatch starts the next attempt one position after the last
  // one began, so the search ends within n attempts; i stays within 1..n
  // and j within 1..m whenever they are used.
  for (;;) {
    if (SameByte(a[i], p[j])) {
      ++i;
      ++j;
    } else {
      i = i - j + 2;
      j = 1;
    }
    if (static_cast<std::ptrdiff_t>(j) > m) return true;
    if (i > n) return false;
  }
}

namespace {

// The content stages on the open file, whose own name is `name`; the first
// read obtained `got` bytes.
ArchiveKind IdentifyContent(File& fp, WorkArea& area, std::string_view name, std::size_t got) {
  // Header stage. The first read's bytes are kept aside: the reads after it
  // replace them in buf.
  std::array<std::uint8_t, kHeaderRead> first{};
  std::copy_n(area.begin() + kBufAt, first.size(), first.begin());
  Beyond beyond(fp);
  for (const HeaderTest& t : kHeaderTests) {
    if (HeaderMatches(area, t, name, std::span<const std::uint8_t>(first).first(got), beyond)) {
      return t.kind;
    }
  }

  // The first line, then the first 100 bytes again (its outcome is not
  // looked at: the tests see what buf then holds).
  ReadLine(fp, area);
  ReadBlockAt(fp, area, 0, Whence::Set, kBlockRead);

  // Line tests. A line feed among the first bytes ends the line early; the
  // line bytes after its zero are not the file's.
  for (const LineTest& t : kLineTests) {
    if (MarkAt(Sbuf(area), 0, t.mark)) return t.kind;
  }

  // Only executables go on to the self-extractor stage.
  if (!NameHas(name, ".EXE") && !NameHas(name, ".COM")) return NOT_AN_ARCHIVE;

  // Self-extractor stage: the stub's header and its signatures.
  for (const StubTest& t : kStubTests) {
    if (StubMatches(area, t)) return t.kind;
  }
  for (const TailTest& t : kTailTests) {
    ReadBlockAt(fp, area, t.offset, t.from, t.count);
    if (WindowHolds(area, SearchIn::kBlockWindow, t.signature)) return t.kind;
  }
  return NOT_AN_ARCHIVE;
}

}  // namespace

Identification IdentifyArchive(Platform& platform, const std::string& file,
                               std::unique_ptr<File>* keep) {
  // Name stage: an extension text decides without the file being touched.
  const std::string_view name = std::string_view(file).substr(FileNameStart(file));
  for (const ArchiveKind kind : NameTestOrder()) {
    if (name.find(FindArchiver(kind)->extension) != std::string_view::npos) {
      return {kind, Identification::Problem::kNone, std::nullopt};
    }
  }

  // The file, as raw bytes. The handle belongs to this call (or, asked
  // for, to the caller) and closes on every return.
  std::unique_ptr<File> fp = platform.Open(file, "rb");
  if (!fp) return {NOT_AN_ARCHIVE, Identification::Problem::kCannotOpen, std::nullopt};

  // A cleared work area: every result depends on the file alone.
  WorkArea area{};

  // The header: one block of 20 bytes. A file that ends before them is
  // merely short: no header of any kind fits into it, so it is no archive,
  // and nothing went wrong. When the file holds more than was obtained, the
  // read failed: the caller says so, and the tests go on with what was
  // obtained.
  const std::size_t got = ReadBlock(*fp, area, kHeaderRead);
  auto problem = Identification::Problem::kNone;
  if (got < kHeaderRead) {
    if (fp->Seek(0, Whence::End) && fp->Tell() == static_cast<std::int64_t>(got)) {
      if (keep != nullptr) *keep = std::move(fp);
      return {NOT_AN_ARCHIVE, Identification::Problem::kNone, std::nullopt};
    }
    problem = Identification::Problem::kReadFailed;
  }
  fp->Seek(0, Whence::Set);

  // A ZIP's version needed to extract, before later reads replace it.
  const bool zip = got > kZipVersionAt && MarkAt(Buf(area), 0, kZipLocalHeader);
  const std::uint8_t zip_version = area[kBufAt + kZipVersionAt];

  const ArchiveKind kind = IdentifyContent(*fp, area, name, got);
  if (keep != nullptr) *keep = std::move(fp);
  return {kind, problem, kind == NOT_AN_ARCHIVE && zip ? std::optional(zip_version) : std::nullopt};
}

}  // namespace vorlanx
