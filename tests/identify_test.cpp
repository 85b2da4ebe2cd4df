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
    // reads stay within the six the stages make.
    const std::vector<std::string> opened =
        c.bytes ? std::vector<std::string>{c.path} : std::vector<std::string>{};
    EXPECT_EQ(plat.counts.paths, opened);
    for (const std::string& m : plat.counts.modes) EXPECT_EQ(m, "rb");
    EXPECT_EQ(plat.counts.open_now, 0) << "file left open";
    EXPECT_LE(plat.counts.reads, 6);
    EXPECT_LE(plat.counts.requested, 333U);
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

TEST(IdentifyTest, OpenFailureAndShortFirstRead) {
  RunCases({
      {"no file", "C:\\IN\\NOPE.ZIP", std::nullopt, NOT_AN_ARCHIVE, Problem::kCannotOpen},
      {"short file: the header tests go on", "C:\\X.DAT", "HA\0\0\0"s, HA, Problem::kShortHeader},
      {"short file: the line tests go on", "C:\\X.DAT", "Rar!"s, RAR, Problem::kShortHeader},
      {"short file: the stub tests go on", "C:\\X.EXE", "MZ\xBA\x01\x06"s, PKZIP2,
       Problem::kShortHeader},
      {"19 bytes are short", "C:\\X.DAT", Padded("ZOO", 19), ZOO, Problem::kShortHeader},
      {"20 bytes are enough", "C:\\X.DAT", Padded("ZOO", 20), ZOO, Problem::kNone},
      {"empty file", "C:\\X.EXE", ""s, NOT_AN_ARCHIVE, Problem::kShortHeader},
  });
}

// --- Header stage -----------------------------------------------------------------

TEST(IdentifyTest, HeaderStage) {
  constexpr Problem kNone = Problem::kNone;
  RunCases({
      {"LHA: -lh at byte 2", "C:\\X.DAT", Padded("\x1F\x00-lh5-"s), LHA, kNone},
      {"LIMIT: LM", "C:\\X.DAT", Padded("LM\x1A\x08"), LIMIT, kNone},
      {"LHA's -lh before LIMIT's LM", "C:\\X.DAT", Padded("LM-lh"), LHA, kNone},
      {"LARC: -lz at byte 2", "C:\\X.DAT", Padded("\x1F\x00-lz5-"s), LARC, kNone},
      {"HA", "C:\\X.DAT", Padded("HA\x02\x00"s), HA, kNone},
      {"SQZ: HLSQZ", "C:\\X.DAT", Padded("HLSQZ"), SQZ, kNone},
      {"HYPER: 1A and a text byte", "C:\\X.DAT", Padded("\x1AH"), HYPER, kNone},
      {"HYPER: lowest second byte", "C:\\X.DAT", Padded("\x1A\x30"), HYPER, kNone},
      {"HYPER: highest second byte", "C:\\X.DAT", Padded("\x1A\x7F"), HYPER, kNone},
      {"HYPER: 2F is below", "C:\\X.DAT", Padded("\x1A/"), NOT_AN_ARCHIVE, kNone},
      {"HYPER: signed, 9F is negative", "C:\\X.DAT", Padded("\x1A\x9F"), NOT_AN_ARCHIVE, kNone},
      {"HYPER before the .SDN test", "C:\\X.SDN", Padded("\x1AH"), HYPER, kNone},
      {"PAK: 1A in a .SDN file", "C:\\X.SDN", Padded("\x1A\x0B"), PAK, kNone},
      {"PAK: .SDN with a negative second byte", "C:\\X.SDN", Padded("\x1A\x9F"), PAK, kNone},
      {"HAP: 3HF from byte 1, byte 0 not tested", "C:\\X.DAT", Padded("\x91\x33HF"), HAP, kNone},
      {"HYPER before HAP", "C:\\X.DAT", Padded("\x1A\x33HF"), HYPER, kNone},
      {"HYPER before the .SDN test and HAP", "C:\\X.SDN", Padded("\x1A\x33HF"), HYPER, kNone},
      {"ZOO", "C:\\X.DAT", Padded("ZOO 2.10 Archive.\x1A"), ZOO, kNone},
      {"header before line: ARJ id with -lh", "C:\\X.DAT", Padded("\x60\xEA-lh"), LHA, kNone},
  });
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
      {"a file shorter than 20 bytes", "C:\\X.EXE", Spaces(10) + "D", NOT_AN_ARCHIVE,
       Problem::kShortHeader},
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
