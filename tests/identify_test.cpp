// Archive identification: the ordered tests of IdentifyArchive, the
// signature search, the reads behind them, and real archives made by
// Debian's tools.
#include "recognition/identify.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/samples.h"

namespace vorlanx {
namespace {

using namespace std::string_literals;
using Problem = Identification::Problem;

// --- Byte builders ----------------------------------------------------------

std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}

// `s` with `run` written over it from byte `at`, grown with spaces as needed.
std::string With(std::string s, std::size_t at, std::string_view run) {
  if (s.size() < at + run.size()) s.resize(at + run.size(), ' ');
  s.replace(at, run.size(), run);
  return s;
}

// `head` followed by spaces up to `n` bytes: long enough for a whole first
// read, so that the header is not short.
std::string Padded(const std::string& head, std::size_t n = 40) {
  return With(Spaces(n), 0, head);
}

// The host name under drive C: of a DOS path "C:\DIR\NAME".
std::string HostName(const std::string& dos) {
  std::string rel = dos.substr(3);
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  return rel;
}

struct Case {
  const char* what;                  // what the case shows
  std::string path;                  // the path handed to IdentifyArchive
  std::optional<std::string> bytes;  // the file; nullopt: none on the drive
  ArchiveKind kind;                  // the kind found
  Problem problem;                   // what kept it from reading the file
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CountingPlatform plat;
    if (c.bytes) plat.WriteFile(HostName(c.path), *c.bytes);

    const Identification found = IdentifyArchive(plat, c.path);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.problem, c.problem);

    // The file at the path, opened once as raw bytes, closed again; the
    // reads stay within the six the stages make and the four bytes after
    // the header that confirm a ZOO or LHA header.
    const std::vector<std::string> opened =
        c.bytes ? std::vector<std::string>{c.path} : std::vector<std::string>{};
    EXPECT_EQ(plat.counts.paths, opened);
    for (const std::string& m : plat.counts.modes) EXPECT_EQ(m, "rb");
    EXPECT_EQ(plat.counts.open_now, 0) << "file left open";
    EXPECT_LE(plat.counts.reads, 7);
    EXPECT_LE(plat.counts.requested, 337U);
    // The identification shows nothing: its caller tells the user.
    EXPECT_TRUE(plat.messages.empty());
  }
}

// --- Name stage ---------------------------------------------------------------

TEST(IdentifyTest, NameStageDecidesWithoutOpeningTheFile) {
  const std::vector<std::pair<std::string, ArchiveKind>> names = {
      {"C:\\A.ARJ", ARJ},
      {"C:\\A.LZH", LHA},
      {"C:\\A.HAP", HAP},
      {"C:\\A.SQZ", SQZ},
      {"C:\\A.ARC", ARC6},
      {"C:\\A.PAK", PAK},
      {"C:\\A.ICE", ICE},
      {"C:\\A.ZOO", ZOO},
      {"C:\\A.DWC", DWC},
      {"C:\\A.HYP", HYPER},
      {"C:\\A.LIM", LIMIT},
      // A name holding two texts (no DOS name, but the order still
      // decides): ".PAK" before ".ZOO", ".LZH" before ".ARC".
      {"C:\\A.ZOO.PAK", PAK},
      {"C:\\A.ARC.LZH", LHA},
      // Longer extensions hold the text too.
      {"C:\\A.HYPER", HYPER},
      // The file's own name counts, not a folder's (ARJ is tested first).
      {"C:\\OLD.ARJ\\A.ZOO", ZOO},
  };
  for (const auto& [path, kind] : names) {
    SCOPED_TRACE(path);
    // No file exists: the name alone decides, and no problem is reported.
    test::CountingPlatform plat;
    const Identification found = IdentifyArchive(plat, path);
    EXPECT_EQ(found.kind, kind);
    EXPECT_EQ(found.problem, Problem::kNone);
    EXPECT_EQ(plat.counts.opens, 0);
  }
}

TEST(IdentifyTest, NameComesBeforeContent) {
  // A ZIP archive named .ARC is ARC6, and nothing is read.
  test::CountingPlatform plat;
  plat.WriteFile("DATA.ARC", Padded("PK\x03\x04\x14"));
  EXPECT_EQ(IdentifyArchive(plat, "C:\\DATA.ARC").kind, ARC6);
  EXPECT_EQ(plat.counts.opens, 0);
}

// --- Opening and the first read ---------------------------------------------------

// A file shorter than the first read fits no header of any kind: it is no
// archive, and merely being short is no problem to tell the user (an empty
// FILE_ID.DIZ in a collection is no error). The name stage still decides
// first, without opening the file.
TEST(IdentifyTest, OpenFailureAndShortFiles) {
  RunCases({
      {"no file", "C:\\IN\\NOPE.ZIP", std::nullopt, NOT_AN_ARCHIVE, Problem::kCannotOpen},
      {"empty file", "C:\\IN\\FILE_ID.DIZ", ""s, NOT_AN_ARCHIVE, Problem::kNone},
      {"empty executable", "C:\\X.EXE", ""s, NOT_AN_ARCHIVE, Problem::kNone},
      {"one byte", "C:\\X.DAT", "H"s, NOT_AN_ARCHIVE, Problem::kNone},
      {"an HA mark and no member", "C:\\X.DAT", "HA\0\0\x21"s, NOT_AN_ARCHIVE, Problem::kNone},
      {"a RAR mark alone", "C:\\X.DAT", "Rar!\x1A\x07\x00"s, NOT_AN_ARCHIVE, Problem::kNone},
      {"a stub's header alone", "C:\\X.EXE", "MZ\xBA\x01\x06"s, NOT_AN_ARCHIVE, Problem::kNone},
      {"19 bytes of a ZIP", "C:\\X.DAT", test::Zip2().substr(0, 19), NOT_AN_ARCHIVE,
       Problem::kNone},
      {"19 bytes of text", "C:\\X.DAT", "ZOO keeper notes\r\n"s + "-", NOT_AN_ARCHIVE,
       Problem::kNone},
      {"20 bytes are enough", "C:\\X.DAT", test::Zip2().substr(0, 20), PKZIP2, Problem::kNone},
  });
}

// A platform whose files' first read obtains at most `obtained` bytes: a
// read that fails part way, as on a bad sector read again successfully.
class FailingReadsPlatform : public test::TestPlatform {
 public:
  explicit FailingReadsPlatform(std::size_t obtained) : obtained_(obtained) {}
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    auto f = TestPlatform::Open(path, mode);
    if (!f) return f;
    return std::make_unique<FailingFile>(std::move(f), obtained_);
  }

 private:
  class FailingFile : public test::ForwardingFile {
   public:
    FailingFile(std::unique_ptr<File> inner, std::size_t first_limit)
        : ForwardingFile(std::move(inner)), first_limit_(first_limit) {}
    std::size_t Read(void* buf, std::size_t n) override {
      const std::size_t got = ForwardingFile::Read(buf, first_ ? std::min(n, first_limit_) : n);
      first_ = false;
      return got;
    }

   private:
    std::size_t first_limit_;  // what the first read may obtain
    bool first_ = true;        // the next read is the first
  };
  std::size_t obtained_;
};

// A read that obtains less than the file holds is a failure to tell: the
// tests still go on with what was read.
TEST(IdentifyTest, AReadThatFailsIsAProblem) {
  struct FailCase {
    const char* what;
    std::size_t obtained;  // bytes the first read obtains
    std::string bytes;     // the file
    ArchiveKind kind;
  };
  const FailCase cases[] = {
      {"nothing obtained: the later reads still find it", 0, test::Zip2(), PKZIP2},
      {"the start of a ZIP obtained", 5, test::Zip2(), PKZIP2},
      {"19 bytes of text obtained", 19, Padded("some text", 60), NOT_AN_ARCHIVE},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    FailingReadsPlatform plat(c.obtained);
    plat.WriteFile("IN/X.DAT", c.bytes);
    const Identification found = IdentifyArchive(plat, "C:\\IN\\X.DAT");
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.problem, Problem::kReadFailed);
  }
}

// --- Header stage -----------------------------------------------------------------

// The first bytes of real archives of the kinds whose marks are short, laid
// out from the published descriptions of their formats (the sources are
// cited where identify.cpp confirms each kind). Each is followed by binary
// bytes up to `n`, as the member data after a header would be.
std::string Binary(std::string head, std::size_t n = 60) {
  for (std::size_t i = head.size(); i < n; ++i) head += static_cast<char>(0x80 + i % 64);
  return head;
}

// An LHA file header of `level` for `method` ("-lh5-"), a member HELLO.TXT
// of 17 bytes: levels 0 and 1 give the header's length after its first two
// bytes in byte 0 and a checksum in byte 1, level 2 the whole header's
// length as a word, level 3 the word size 4; byte 20 is the level.
std::string LhaHeader(int level, std::string_view method) {
  const std::uint16_t length = level == 0 ? 31 : level == 1 ? 34 : level == 2 ? 43 : 4;
  std::string h;
  h += static_cast<char>(length & 0xFF);
  h += level < 2 ? '\x5A' : static_cast<char>(length >> 8);
  h += method;
  h += "\x11\0\0\0\x11\0\0\0\xBD\x21\x5C\x2F\x20"s;  // sizes, date and time, attribute
  h += static_cast<char>(level);
  h += level < 2 ? "\x09HELLO.TXT"s : "\x4D\x76\x00"s;  // its name, or a CRC and the OS
  return Binary(h);
}

// ZOO's archive header as zoo.h lays it out: a text of 20 bytes, the magic
// number DC A7 C4 FD, where the first entry starts and its negation, the
// version needed to modify it (2.0), its type.
std::string ZooHeader(std::string_view text = "ZOO 2.10 Archive.\x1A") {
  std::string h = With(std::string(20, '\0'), 0, text);
  h += "\xDC\xA7\xC4\xFD\x2A\0\0\0\xD6\xFF\xFF\xFF\x02\x00\x01"s;
  return Binary(h);
}

TEST(IdentifyTest, HeaderStage) {
  constexpr Problem kNone = Problem::kNone;
  RunCases({
      {"LHA: -lh at byte 2", "C:\\X.DAT", LhaHeader(0, "-lh5-"), LHA, kNone},
      {"LIMIT: LM", "C:\\X.DAT", Binary("LM\x1A\x08"), LIMIT, kNone},
      {"LHA's -lh before LIMIT's LM: a header 76 bytes long, checksum 4D", "C:\\X.DAT",
       With(LhaHeader(1, "-lh5-"), 0, "LM"), LHA, kNone},
      {"LARC: -lz at byte 2", "C:\\X.DAT", LhaHeader(0, "-lz5-"), LARC, kNone},
      {"HA", "C:\\X.DAT", Binary("HA\x02\x00\x21"s), HA, kNone},
      {"SQZ: HLSQZ", "C:\\X.DAT", Binary("HLSQZ1\x00"s), SQZ, kNone},
      {"HYPER: compressed", "C:\\X.DAT", Binary("\x1AHP\x25"), HYPER, kNone},
      {"HYPER: stored", "C:\\X.DAT", Binary("\x1AST\x25"), HYPER, kNone},
      {"HYPER before the .SDN test", "C:\\X.SDN", Binary("\x1AHP\x25"), HYPER, kNone},
      {"PAK: 1A in a .SDN file", "C:\\X.SDN", Binary("\x1A\x0B"), PAK, kNone},
      {"PAK: .SDN with a negative second byte", "C:\\X.SDN", Binary("\x1A\x9F"), PAK, kNone},
      {"PAK: .SDN with a text byte that is no HYPER method", "C:\\X.SDN", Binary("\x1AH"), PAK,
       kNone},
      {"HAP: 91 and 3HF", "C:\\X.DAT", Binary("\x91\x33HF"), HAP, kNone},
      {"ZOO", "C:\\X.DAT", ZooHeader(), ZOO, kNone},
      {"ZOO: an older version's text", "C:\\X.DAT", ZooHeader("ZOO 1.50 Archive.\x1A"), ZOO, kNone},
      {"header before line: ARJ id with -lh", "C:\\X.DAT",
       With(LhaHeader(0, "-lh5-"), 0, "\x60\xEA"), LHA, kNone},
  });
}

// The marks that plain text often begins with are each confirmed by a
// further field of the format, or, where the format fixes none, by the
// header not being text. A header that has the mark but fails its
// confirmation is tested on as if the mark were not there.
TEST(IdentifyTest, WeakMarksAreConfirmed) {
  constexpr Problem kNone = Problem::kNone;
  const std::string lha2 = LhaHeader(2, "-lh5-");
  RunCases({
      // LHA and LARC: the method's closing '-', the level, a length that fits.
      {"LHA level 1", "C:\\X.DAT", LhaHeader(1, "-lh5-"), LHA, kNone},
      {"LHA level 2", "C:\\X.DAT", lha2, LHA, kNone},
      {"LHA level 3", "C:\\X.DAT", LhaHeader(3, "-lh7-"), LHA, kNone},
      {"LHA: no closing '-'", "C:\\X.DAT", With(lha2, 6, "5"), NOT_AN_ARCHIVE, kNone},
      {"LHA: level 4 is none", "C:\\X.DAT", With(lha2, 20, "\x04"), NOT_AN_ARCHIVE, kNone},
      {"LHA level 0: 21 bytes are too short", "C:\\X.DAT", With(LhaHeader(0, "-lh5-"), 0, "\x15"),
       NOT_AN_ARCHIVE, kNone},
      {"LHA level 1: 24 bytes are too short", "C:\\X.DAT", With(LhaHeader(1, "-lh5-"), 0, "\x18"),
       NOT_AN_ARCHIVE, kNone},
      {"LHA level 1: 25 bytes fit", "C:\\X.DAT", With(LhaHeader(1, "-lh5-"), 0, "\x19"), LHA,
       kNone},
      {"LHA level 2: 25 bytes are too short", "C:\\X.DAT", With(lha2, 0, "\x19\x00"s),
       NOT_AN_ARCHIVE, kNone},
      {"LHA level 3: a word size of 2 is none", "C:\\X.DAT", With(LhaHeader(3, "-lh5-"), 0, "\x02"),
       NOT_AN_ARCHIVE, kNone},
      {"LHA: a 20-byte file has no level", "C:\\X.DAT", lha2.substr(0, 20), NOT_AN_ARCHIVE, kNone},
      {"LARC: no level", "C:\\X.DAT", With(LhaHeader(0, "-lz5-"), 20, "x"), NOT_AN_ARCHIVE, kNone},
      {"LHA text", "C:\\X.DAT", Padded("# -lh5- is the method LHA uses most, -lh0- stores"),
       NOT_AN_ARCHIVE, kNone},
      // LIMIT: the 1A after LM.
      {"LIMIT text", "C:\\X.DAT", Padded("LM studio session notes"), NOT_AN_ARCHIVE, kNone},
      {"LIMIT: LM and a binary byte", "C:\\X.DAT", Binary("LM\x08"), NOT_AN_ARCHIVE, kNone},
      // HA: the first member's type, and no text.
      {"HA: type 0, stored", "C:\\X.DAT", Binary("HA\x01\x00\x20"s), HA, kNone},
      {"HA: type 1", "C:\\X.DAT", Binary("HA\x01\x00\x21"s), HA, kNone},
      {"HA: type E (a folder)", "C:\\X.DAT", Binary("HA\x01\x00\x2E"s), HA, kNone},
      {"HA: type F", "C:\\X.DAT", Binary("HA\x01\x00\x2F"s), HA, kNone},
      {"HA: type 3 is none", "C:\\X.DAT", Binary("HA\x01\x00\x23"s), NOT_AN_ARCHIVE, kNone},
      {"HA text whose byte 4 reads as type 0", "C:\\X.DAT", Padded("HAVE A NICE DAY, everyone"),
       NOT_AN_ARCHIVE, kNone},
      {"HA text on a line of its own", "C:\\X.DAT", Padded("HA\r\nHA\r\n\tHA HA\r\n"),
       NOT_AN_ARCHIVE, kNone},
      // SQZ: nothing more fixed, so no text.
      {"SQZ text", "C:\\X.DAT", Padded("HLSQZ is a name nobody has"), NOT_AN_ARCHIVE, kNone},
      // HYPER: HP or ST after the 1A.
      {"HYPER: 1A and another text byte", "C:\\X.DAT", Binary("\x1AHello"), NOT_AN_ARCHIVE, kNone},
      {"HYPER: 1A, H and another", "C:\\X.DAT", Binary("\x1AHQ"), NOT_AN_ARCHIVE, kNone},
      // HAP: its first byte 91.
      {"HAP: 3HF after another byte", "C:\\X.DAT", Binary("\x90\x33HF"), NOT_AN_ARCHIVE, kNone},
      {"HAP text", "C:\\X.DAT", Padded("#3HF drive belt, part 7"), NOT_AN_ARCHIVE, kNone},
      {"HYPER's 1A is no HAP byte", "C:\\X.DAT", Binary("\x1A\x33HF"), NOT_AN_ARCHIVE, kNone},
      // ZOO: the magic number at byte 20.
      {"ZOO text", "C:\\ZOONOTES.TXT", Padded("ZOO keeper notes: feed the penguins at noon", 80),
       NOT_AN_ARCHIVE, kNone},
      {"ZOO: another number at byte 20", "C:\\X.DAT", With(ZooHeader(), 20, "\xDC\xA7\xC4\xFE"),
       NOT_AN_ARCHIVE, kNone},
      {"ZOO: a 20-byte file has no magic number", "C:\\X.DAT", ZooHeader().substr(0, 20),
       NOT_AN_ARCHIVE, kNone},
      {"ZOO: 23 bytes hold only part of it", "C:\\X.DAT", ZooHeader().substr(0, 23), NOT_AN_ARCHIVE,
       kNone},
      {"ZOO: 24 bytes hold it", "C:\\X.DAT", ZooHeader().substr(0, 24), ZOO, kNone},
      // UC2 and RAR: the bytes after the mark.
      {"UC2 text", "C:\\X.DAT", Padded("UC2 test results, week 4"), NOT_AN_ARCHIVE, kNone},
      {"RAR 5", "C:\\X.DAT", Binary("Rar!\x1A\x07\x01\x00"s), RAR, kNone},
      {"RAR text", "C:\\X.DAT", Padded("Rar! said the pirate"), NOT_AN_ARCHIVE, kNone},
      // A failed confirmation lets the later tests see the file.
      {"no LHA, so LIMIT", "C:\\X.DAT", Binary("LM\x1A-lh"), LIMIT, kNone},
      {"no HYPER, so PAK in a .SDN file", "C:\\X.SDN", Binary("\x1A\x30"), PAK, kNone},
  });
}

// No plain text is an archive, however it begins: each mark of the header
// and line tests at the start of lines of text, under a name that reaches
// the header and line tests and under one that enables the .SDN test.
TEST(IdentifyTest, NoTextIsAnArchive) {
  const char* const starts[] = {
      "  -lh5- ", "  -lz5- ", "LM", "HA", "HLSQZ", " 3HF", "ZOO", "Rar!", "UC2", "PK", "`",
  };
  const char* const rests[] = {
      " is how this line begins.\r\nAnd a second line follows it, tabs\tand all.\r\n",
      "\n",
      " 1995-03-07\t12:00\tnotes\n",
  };
  for (const char* start : starts) {
    for (const char* rest : rests) {
      for (const char* path : {"C:\\IN\\NOTES.DAT", "C:\\IN\\NOTES.SDN"}) {
        const std::string text = Padded(std::string(start) + rest, 120);
        SCOPED_TRACE(text);
        test::TestPlatform plat;
        plat.WriteFile(HostName(path), text);
        EXPECT_EQ(IdentifyArchive(plat, path).kind, NOT_AN_ARCHIVE);
      }
    }
  }
}

// --- Line tests -------------------------------------------------------------------

TEST(IdentifyTest, LineTests) {
  constexpr Problem kNone = Problem::kNone;
  RunCases({
      {"RAR", "C:\\X.DAT", Padded("Rar!\x1A\x07\x00"s), RAR, kNone},
      {"PKZIP1: version 1.0 is itself a line feed", "C:\\X.ZIP",
       Padded("PK\x03\x04\x0A\x00\x00\x00"s), PKZIP1, kNone},
      {"PKZIP1: version 1.1", "C:\\X.ZIP", Padded("PK\x03\x04\x0B\x00"s), PKZIP1, kNone},
      {"PKZIP2: version 2.0", "C:\\X.ZIP", Padded("PK\x03\x04\x14\x00"s), PKZIP2, kNone},
      {"other versions are unknown", "C:\\X.ZIP", Padded("PK\x03\x04\x19\x00"s), NOT_AN_ARCHIVE,
       kNone},
      {"ARJ: 60 EA", "C:\\X.DAT", Padded("\x60\xEA\x2E\x00"s), ARJ, kNone},
      {"UC2", "C:\\X.DAT", Padded("UC2\x1A"), UC2, kNone},
      {"a first line feed ends the line", "C:\\X.DAT", Padded("\nRar!"), NOT_AN_ARCHIVE, kNone},
      {"not an executable: no stub tests", "C:\\X.DAT", Padded(" RJSX"), NOT_AN_ARCHIVE, kNone},
      {"line tests before the stub tests", "C:\\X.EXE", Padded("PK\x03\x04\x14 RJSX"), PKZIP2,
       kNone},
  });
}

// --- Self-extractor stage: the stub's header and the first 100 bytes -----------

TEST(IdentifyTest, StubHeaderAndFirstBlock) {
  constexpr Problem kNone = Problem::kNone;
  const std::string exe = Spaces(120);
  const std::string zoo = With(exe, 10, "\x16\x06\x16\x06\x9D");
  RunCases({
      {"ZOO stub: line bytes 10 to 14", "C:\\X.EXE", zoo, ZOO, kNone},
      {"ZOO stub: fails when byte 9 ends the line", "C:\\X.EXE", With(zoo, 9, "\n"), NOT_AN_ARCHIVE,
       kNone},
      {"PAK stub", "C:\\X.EXE", With(exe, 0, "MZ\x99\x01\x11"), PAK, kNone},
      {"PAK stub: anywhere in the line text", "C:\\X.EXE", With(exe, 43, "MZ\x99\x01\x11"), PAK,
       kNone},
      {"PAK stub: the line text ends at the 48th byte", "C:\\X.EXE",
       With(exe, 44, "MZ\x99\x01\x11"), NOT_AN_ARCHIVE, kNone},
      {"PAK stub: the line text ends at a zero byte", "C:\\X.EXE",
       With(exe, 0, "\0MZ\x99\x01\x11"s), NOT_AN_ARCHIVE, kNone},
      {"LHA 2.13 stub: first character never compared", "C:\\X.EXE", With(exe, 1, "XFX 2.13"), LHA,
       kNone},
      {"LHARC stub", "C:\\X.EXE", With(exe, 1, "SFX 1.13"), LHARC, kNone},
      {"LARC stub in the line window", "C:\\X.EXE", With(exe, 1, "SFX by LAR"), LARC, kNone},
      {"LHA 2.12 stub", "C:\\X.EXE", With(exe, 1, "SFX 2.12"), LHA, kNone},
      {"the line window runs on into buf", "C:\\X.EXE", With(With(exe, 0, "\n"), 20, "SFX 1.13"),
       LHARC, kNone},
      {"the line window ends at file byte 50", "C:\\X.EXE",
       With(With(exe, 0, "\n"), 43, "SFX 1.13"), LHARC, kNone},
      {"beyond it only the block window sees it: LHA", "C:\\X.EXE",
       With(With(exe, 0, "\n"), 44, "SFX 1.13"), LHA, kNone},
      {"SFX 1. beyond the line window: LHA", "C:\\X.EXE", With(exe, 60, "SFX 1.13"), LHA, kNone},
      {"PKZIP2 stub by its header alone", "C:\\X.EXE", With(exe, 0, "MZ\xBA\x01\x06"), PKZIP2,
       kNone},
      {"PKZIP2 stub 9A 01 with KWARE", "C:\\X.EXE", With(With(exe, 0, "MZ\x9A\x01"), 60, "PKWARE"),
       PKZIP2, kNone},
      {"PKZIP2 stub 9A 01 needs KWARE too", "C:\\X.EXE", With(exe, 0, "MZ\x9A\x01"), NOT_AN_ARCHIVE,
       kNone},
      {"PKZIP2 stub F5 01 with KWARE", "C:\\X.EXE", With(With(exe, 0, "MZ\xF5\x01"), 60, "PKWARE"),
       PKZIP2, kNone},
      {"ICE stub", "C:\\X.EXE", With(exe, 60, "LHice's"), ICE, kNone},
      {"SFX 2. in the block window: LHA", "C:\\X.EXE", With(exe, 60, "SFX 2.0"), LHA, kNone},
      {"PKZIP1 stub", "C:\\X.EXE", With(With(exe, 0, "MZ\xEF\x01\x19"), 60, "PKWARE"), PKZIP1,
       kNone},
      {"SQZ stub: PKLITE", "C:\\X.EXE", With(With(exe, 0, "MZ\xAC\x01"), 60, "PKLITE"), SQZ, kNone},
      {"ARJ stub: RJSX", "C:\\X.EXE", With(exe, 60, "RJSX"), ARJ, kNone},
      {"block window from file byte 1", "C:\\X.EXE", With(exe, 1, "JSX"), ARJ, kNone},
      {"file byte 0 is outside it", "C:\\X.EXE", With(exe, 0, "JSX"), NOT_AN_ARCHIVE, kNone},
      {"block window ends at file byte 99", "C:\\X.EXE", With(exe, 97, "JSX"), ARJ, kNone},
      {"file byte 100 is outside it", "C:\\X.EXE", With(exe, 98, "JSX"), NOT_AN_ARCHIVE, kNone},
      {"upper and lower case differ", "C:\\X.EXE", With(exe, 60, "rjsx"), NOT_AN_ARCHIVE, kNone},
      {"a .COM reaches the stub tests too", "C:\\IN\\A.COM", With(exe, 60, "RJSX"), ARJ, kNone},
  });
}

// --- Folder names ------------------------------------------------------------------

// Every test of an extension text looks at the file's own name: a folder
// named OLD.ARC, OLD.SDN, X.EXE or TOOLS.COM says nothing of the files in
// it, which are identified by their content.
TEST(IdentifyTest, FolderNamesSayNothing) {
  constexpr Problem kNone = Problem::kNone;
  const std::string rjsx = With(Spaces(120), 60, "RJSX");
  RunCases({
      {"a ZIP archive in OLD.ARC", "C:\\OLD.ARC\\DEMO.ZIP", test::Zip2(), PKZIP2, kNone},
      {"'/' separates too", "C:/OLD.ARC/DEMO.ZIP", test::Zip2(), PKZIP2, kNone},
      {"text in OLD.ARJ", "C:\\OLD.ARJ\\X.DAT", Padded("plain text"), NOT_AN_ARCHIVE, kNone},
      {"no .SDN test for a folder", "C:\\OLD.SDN\\X", Padded("\x1A\x0B"), NOT_AN_ARCHIVE, kNone},
      {"no stub tests under X.EXE", "C:\\X.EXE\\A.DAT", rjsx, NOT_AN_ARCHIVE, kNone},
      {"no stub tests under TOOLS.COM", "C:\\TOOLS.COM\\A.DAT", rjsx, NOT_AN_ARCHIVE, kNone},
      {"the file's own .EXE still counts", "C:\\X.EXE\\A.EXE", rjsx, ARJ, kNone},
  });
}

// --- Self-extractor stage: the reads at 770, at 500 and at the end --------------

TEST(IdentifyTest, StubTailsAndWhatEarlierReadsLeft) {
  constexpr Problem kNone = Problem::kNone;
  const std::string exe = Spaces(1000);
  RunCases({
      {"ARC6 stub at 770", "C:\\X.EXE", With(exe, 800, "Extract un-Pack"), ARC6, kNone},
      {"LARC stub at 500", "C:\\X.EXE", With(exe, 510, "SFX by LAR"), LARC, kNone},
      {"the read at 500 keeps what the read at 770 left", "C:\\X.EXE", With(exe, 830, "SFX by LAR"),
       LARC, kNone},
      {"DWC at the end", "C:\\X.EXE", With(exe, 997, "DWC"), DWC, kNone},
      {"DWC: what the read at 770 left", "C:\\X.EXE", With(exe, 820, "WC"), DWC, kNone},
      {"DWC: what the read at 500 left", "C:\\X.EXE", With(exe, 530, "WC"), DWC, kNone},
      {"DWC: WC at the first two of the last 20 bytes", "C:\\X.EXE", With(exe, 980, "WC"),
       NOT_AN_ARCHIVE, kNone},
      {"reads keep what they do not replace", "C:\\X.EXE", With(Spaces(520), 60, "WC"), DWC, kNone},
      {"a file shorter than 20 bytes", "C:\\X.EXE", Spaces(10) + "D", NOT_AN_ARCHIVE, kNone},
      {"nothing matched", "C:\\X.EXE", exe, NOT_AN_ARCHIVE, kNone},
  });
}

TEST(IdentifyTest, ReadsAtMostSixTimesAndClosesTheFile) {
  test::CountingPlatform plat;
  plat.WriteFile("X.EXE", Spaces(1000));
  EXPECT_EQ(IdentifyArchive(plat, "C:\\X.EXE").kind, NOT_AN_ARCHIVE);
  EXPECT_EQ(plat.counts.opens, 1);
  EXPECT_EQ(plat.counts.reads, 6);
  EXPECT_EQ(plat.counts.requested, 333U);
  EXPECT_EQ(plat.counts.open_now, 0);
}

// Asked for, the file the content stages opened is handed over, still
// open, for the later steps to read; none when the name decided or the
// file cannot be opened. Either way it is opened at most once.
TEST(IdentifyTest, TheOpenedFileIsHandedOverWhenAskedFor) {
  struct Asked {
    const char* path;
    const char* start;  // the first bytes of the file handed over; nullptr: none
  };
  for (const Asked c : {Asked{"C:\\DEMO.ZIP", "PK"}, Asked{"C:\\X.EXE", "  "},
                        Asked{"C:\\OLD.ARJ", nullptr}, Asked{"C:\\NOPE.ZIP", nullptr}}) {
    SCOPED_TRACE(c.path);
    test::CountingPlatform plat;
    plat.WriteFile("DEMO.ZIP", Padded("PK\x03\x04\x14"));
    plat.WriteFile("X.EXE", Spaces(1000));
    plat.WriteFile("OLD.ARJ", Padded("PK\x03\x04\x14"));
    std::unique_ptr<File> kept;
    IdentifyArchive(plat, c.path, &kept);
    const int open = c.start != nullptr ? 1 : 0;
    EXPECT_EQ(open, plat.counts.opens);
    EXPECT_EQ(open, plat.counts.open_now);
    ASSERT_EQ(c.start != nullptr, kept != nullptr);
    if (!kept) continue;
    char first[2] = {};
    ASSERT_TRUE(kept->Seek(0, Whence::Set));
    EXPECT_EQ(std::string(c.start), std::string(first, kept->Read(first, sizeof first)));
  }
}

TEST(IdentifyTest, EachIdentificationStartsWithAClearedWorkArea) {
  // The first file leaves "WC" where the second's block window looks, and
  // the second is read too short to replace it.
  test::CountingPlatform plat;
  plat.WriteFile("A.EXE", With(Spaces(1000), 820, "WC"));
  plat.WriteFile("B.EXE", Spaces(30));
  EXPECT_EQ(IdentifyArchive(plat, "C:\\A.EXE").kind, DWC);
  EXPECT_EQ(IdentifyArchive(plat, "C:\\B.EXE").kind, NOT_AN_ARCHIVE);
}

// --- The signature search ------------------------------------------------------------

using Area = std::array<std::uint8_t, kWindowEnd + 1>;

Area AreaWith(std::size_t at, std::string_view run) {
  Area a{};
  for (std::size_t k = 0; k < run.size(); ++k) a[at + k] = static_cast<std::uint8_t>(run[k]);
  return a;
}

TEST(ContainsSignatureTest, WindowEndsAndRestarts) {
  struct SearchCase {
    const char* what;
    Area a;
    std::string_view signature;
    bool found;
  };
  const SearchCase cases[] = {
      {"empty signature", Area{}, "", true},
      {"one character", Area{}, "Q", true},
      {"first character never compared", AreaWith(1, "XFX"), "SFX", true},
      {"a run ending at a[100]", AreaWith(99, "FX"), "SFX", true},
      {"a run beginning at a[0]", AreaWith(0, "FX"), "SFX", false},
      {"a run cut off by the end", AreaWith(100, "F"), "SFX", false},
      {"restart just after the attempt began", AreaWith(1, "AAAB"), "?AAB", true},
      {"zero bytes do not end the search", AreaWith(90, "\0KWARE"s), "PKWARE", true},
      {"case matters", AreaWith(10, "kware"), "PKWARE", false},
      {"nothing there", Area{}, "RJSX", false},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ContainsSignature(c.a, c.signature), c.found);
  }
}

// --- Archives made by Debian's archivers -------------------------------------------

TEST(IdentifyTest, SampleArchives) {
  struct SampleCase {
    const char* file;
    ArchiveKind by_name;     // under its own name
    ArchiveKind by_content;  // under a name no test knows
  };
  const SampleCase samples[] = {
      {"STORED.ZIP", PKZIP1, PKZIP1},  // zip -0: version 1.0
      {"DEFAULT.ZIP", PKZIP2, PKZIP2},
      {"MAX.ZIP", PKZIP2, PKZIP2},
      {"SEVENZ.ZIP", PKZIP2, PKZIP2},
      {"ZIP64.ZIP", NOT_AN_ARCHIVE, NOT_AN_ARCHIVE},  // zip -fz: version 4.5
      {"SAMPLE.ARJ", ARJ, ARJ},
      {"SAMPLE.LZH", LHA, LHA},
      {"SAMPLE.ARC", ARC6, NOT_AN_ARCHIVE},  // ARC is known by its name only
  };
  for (const SampleCase& s : samples) {
    SCOPED_TRACE(s.file);
    const std::string bytes = test::ReadSample(s.file);
    ASSERT_GE(bytes.size(), 20U);
    test::TestPlatform plat;
    plat.WriteFile(std::string("IN/") + s.file, bytes);
    plat.WriteFile("IN/SAMPLE.DAT", bytes);
    const Identification by_name = IdentifyArchive(plat, std::string("C:\\IN\\") + s.file);
    const Identification by_content = IdentifyArchive(plat, "C:\\IN\\SAMPLE.DAT");
    EXPECT_EQ(by_name.kind, s.by_name);
    EXPECT_EQ(by_content.kind, s.by_content);
    EXPECT_EQ(by_name.problem, Problem::kNone);
    EXPECT_EQ(by_content.problem, Problem::kNone);
  }
}

}  // namespace
}  // namespace vorlanx
