// Archive identification: the ordered tests of CHKF, the signature search
// `brute`, the reads behind them, and real archives made by Debian's tools.
#include "recognition/identify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/state.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using namespace std::string_literals;

// --- A platform that counts what is done to the files it opens ------------

struct FileCounts {
  int opens = 0;                   // files opened
  int open_now = 0;                // files open at this moment
  int reads = 0;                   // Read calls
  std::size_t requested = 0;       // bytes asked for by all reads
  std::vector<std::string> modes;  // the mode of every open
};

class CountedFile : public test::ForwardingFile {
 public:
  CountedFile(std::unique_ptr<File> inner, FileCounts& counts)
      : ForwardingFile(std::move(inner)), counts_(counts) {}
  ~CountedFile() override { --counts_.open_now; }
  std::size_t Read(void* buf, std::size_t n) override {
    ++counts_.reads;
    counts_.requested += n;
    return ForwardingFile::Read(buf, n);
  }

 private:
  FileCounts& counts_;
};

class CountingPlatform : public test::TestPlatform {
 public:
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    auto f = TestPlatform::Open(path, mode);
    if (!f) return f;
    ++counts.opens;
    ++counts.open_now;
    counts.modes.push_back(mode);
    return std::make_unique<CountedFile>(std::move(f), counts);
  }
  FileCounts counts;
};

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
// read, so that no read message comes.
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

// The path without its extension, as the drop handling forms DropFile.
std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('\\');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash)
             ? path
             : path.substr(0, dot);
}

const std::string kFread = "Could not perform Fread() function";

struct Case {
  const char* what;                  // what the case shows
  std::string path;                  // the path handed to CHKF
  std::optional<std::string> bytes;  // the file; nullopt: none on the drive
  ArchiveKind kind;                  // the result
  std::vector<std::string> boxes;    // the error boxes' texts, in order
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingPlatform plat;
    if (c.bytes) plat.WriteFile(HostName(c.path), *c.bytes);
    current.DropFile = WithoutExtension(c.path);

    EXPECT_EQ(CHKF(c.path), c.kind);

    std::vector<std::string> texts;
    for (const test::Box& b : plat.boxes) {
      texts.push_back(b.text);
      EXPECT_EQ(b.title, "Error");
      EXPECT_EQ(b.style, MB_OK | MB_ICONHAND);
    }
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(plat.counts.open_now, 0) << "file left open";
    EXPECT_LE(plat.counts.reads, 6);
    EXPECT_LE(plat.counts.requested, 333U);
    for (const std::string& m : plat.counts.modes) EXPECT_EQ(m, "rb");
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
      // Anywhere in the path, the directory included.
      {"C:\\OLD.ARJ\\X.ZIP", ARJ},
      // The earlier text wins: ".PAK" before ".ZOO", ".LZH" before ".ARC".
      {"C:\\A.ZOO\\B.PAK", PAK},
      {"C:\\A.ARC\\B.LZH", LHA},
      // Longer extensions hold the text too.
      {"C:\\A.HYPER", HYPER},
  };
  for (const auto& [path, kind] : names) {
    SCOPED_TRACE(path);
    CountingPlatform plat;
    EXPECT_EQ(CHKF(path), kind);
    EXPECT_EQ(plat.counts.opens, 0);
    EXPECT_TRUE(plat.boxes.empty());
  }
}

TEST(IdentifyTest, NameComesBeforeContent) {
  // A ZIP archive named .ARC is ARC6, and nothing is read.
  CountingPlatform plat;
  plat.WriteFile("DATA.ARC", Padded("PK\x03\x04\x14"));
  EXPECT_EQ(CHKF("C:\\DATA.ARC"), ARC6);
  EXPECT_EQ(plat.counts.opens, 0);
}

// --- Opening and the first read ---------------------------------------------------

TEST(IdentifyTest, OpenFailureAndShortFirstRead) {
  RunCases({
      {"no file: the message names DropFile",
       "C:\\IN\\NOPE.ZIP",
       std::nullopt,
       NOT_AN_ARCHIVE,
       {"Could not open C:\\IN\\NOPE"}},
      {"a long DropFile is never cut short",
       "C:\\LONGNAME\\SUBDIREC\\ANOTHERD\\FILENAME.ZIP",
       std::nullopt,
       NOT_AN_ARCHIVE,
       {"Could not open C:\\LONGNAME\\SUBDIREC\\ANOTHERD\\FILENAME"}},
      {"short file: message, then the tests go on", "C:\\X.DAT", "HA\0\0\0"s, HA, {kFread}},
      {"19 bytes are short", "C:\\X.DAT", Padded("ZOO", 19), ZOO, {kFread}},
      {"20 bytes are enough", "C:\\X.DAT", Padded("ZOO", 20), ZOO, {}},
      {"empty file", "C:\\X.EXE", ""s, NOT_AN_ARCHIVE, {kFread}},
  });
}

TEST(IdentifyTest, OpenFailureMessageUsesDropFileNotThePath) {
  CountingPlatform plat;
  current.DropFile = "C:\\in\\demo";  // DropFile keeps the dropped case
  EXPECT_EQ(CHKF("C:\\IN\\DEMO.ZIP"), NOT_AN_ARCHIVE);
  ASSERT_EQ(plat.boxes.size(), 1U);
  EXPECT_EQ(plat.boxes[0].text, "Could not open C:\\in\\demo");
  EXPECT_EQ(text.TempMsg, "Could not open C:\\in\\demo");
  EXPECT_EQ(plat.boxes[0].owner, hWnd);
}

// --- Header stage -----------------------------------------------------------------

TEST(IdentifyTest, HeaderStage) {
  RunCases({
      {"LHA: -lh at byte 2", "C:\\X.DAT", Padded("\x1F\x00-lh5-"s), LHA, {}},
      {"LIMIT: LM", "C:\\X.DAT", Padded("LM\x1A\x08"), LIMIT, {}},
      {"LHA's -lh before LIMIT's LM", "C:\\X.DAT", Padded("LM-lh"), LHA, {}},
      {"LARC: -lz at byte 2", "C:\\X.DAT", Padded("\x1F\x00-lz5-"s), LARC, {}},
      {"HA", "C:\\X.DAT", Padded("HA\x02\x00"s), HA, {}},
      {"SQZ: HLSQZ", "C:\\X.DAT", Padded("HLSQZ"), SQZ, {}},
      {"HYPER: 1A and a text byte", "C:\\X.DAT", Padded("\x1AH"), HYPER, {}},
      {"HYPER: lowest second byte", "C:\\X.DAT", Padded("\x1A\x30"), HYPER, {}},
      {"HYPER: highest second byte", "C:\\X.DAT", Padded("\x1A\x7F"), HYPER, {}},
      {"HYPER: 2F is below", "C:\\X.DAT", Padded("\x1A/"), NOT_AN_ARCHIVE, {}},
      {"HYPER: signed, 9F is negative", "C:\\X.DAT", Padded("\x1A\x9F"), NOT_AN_ARCHIVE, {}},
      {"HYPER before the .SDN test", "C:\\X.SDN", Padded("\x1AH"), HYPER, {}},
      {"PAK: 1A in a .SDN file", "C:\\X.SDN", Padded("\x1A\x0B"), PAK, {}},
      {"PAK: .SDN with a negative second byte", "C:\\X.SDN", Padded("\x1A\x9F"), PAK, {}},
      {"PAK: .SDN in a directory name", "C:\\OLD.SDN\\X", Padded("\x1A\x0B"), PAK, {}},
      {"HAP: 3HF from byte 1, byte 0 not tested", "C:\\X.DAT", Padded("\x91\x33HF"), HAP, {}},
      {"HYPER before HAP", "C:\\X.DAT", Padded("\x1A\x33HF"), HYPER, {}},
      {"HYPER before the .SDN test and HAP", "C:\\X.SDN", Padded("\x1A\x33HF"), HYPER, {}},
      {"ZOO", "C:\\X.DAT", Padded("ZOO 2.10 Archive.\x1A"), ZOO, {}},
      {"header before line: ARJ id with -lh", "C:\\X.DAT", Padded("\x60\xEA-lh"), LHA, {}},
  });
}

// --- Line tests -------------------------------------------------------------------

TEST(IdentifyTest, LineTests) {
  RunCases({
      {"RAR", "C:\\X.DAT", Padded("Rar!\x1A\x07\x00"s), RAR, {}},
      {"PKZIP1: version 1.0 is itself a line feed",
       "C:\\X.ZIP",
       Padded("PK\x03\x04\x0A\x00\x00\x00"s),
       PKZIP1,
       {}},
      {"PKZIP1: version 1.1", "C:\\X.ZIP", Padded("PK\x03\x04\x0B\x00"s), PKZIP1, {}},
      {"PKZIP2: version 2.0", "C:\\X.ZIP", Padded("PK\x03\x04\x14\x00"s), PKZIP2, {}},
      {"other versions are unknown",
       "C:\\X.ZIP",
       Padded("PK\x03\x04\x19\x00"s),
       NOT_AN_ARCHIVE,
       {}},
      {"ARJ: 60 EA", "C:\\X.DAT", Padded("\x60\xEA\x2E\x00"s), ARJ, {}},
      {"UC2", "C:\\X.DAT", Padded("UC2\x1A"), UC2, {}},
      {"a first line feed ends the line", "C:\\X.DAT", Padded("\nRar!"), NOT_AN_ARCHIVE, {}},
      {"not an executable: no stub tests", "C:\\X.DAT", Padded(" RJSX"), NOT_AN_ARCHIVE, {}},
      {"line tests before the stub tests", "C:\\X.EXE", Padded("PK\x03\x04\x14 RJSX"), PKZIP2, {}},
  });
}

// --- Self-extractor stage: the stub's header and the first 100 bytes -----------

TEST(IdentifyTest, StubHeaderAndFirstBlock) {
  const std::string exe = Spaces(120);
  const std::string zoo = With(exe, 10, "\x16\x06\x16\x06\x9D");
  RunCases({
      {"ZOO stub: line bytes 10 to 14", "C:\\X.EXE", zoo, ZOO, {}},
      {"ZOO stub: fails when byte 9 ends the line",
       "C:\\X.EXE",
       With(zoo, 9, "\n"),
       NOT_AN_ARCHIVE,
       {}},
      {"PAK stub", "C:\\X.EXE", With(exe, 0, "MZ\x99\x01\x11"), PAK, {}},
      {"PAK stub: anywhere in the line text",
       "C:\\X.EXE",
       With(exe, 43, "MZ\x99\x01\x11"),
       PAK,
       {}},
      {"PAK stub: the line text ends at the 48th byte",
       "C:\\X.EXE",
       With(exe, 44, "MZ\x99\x01\x11"),
       NOT_AN_ARCHIVE,
       {}},
      {"PAK stub: the line text ends at a zero byte",
       "C:\\X.EXE",
       With(exe, 0, "\0MZ\x99\x01\x11"s),
       NOT_AN_ARCHIVE,
       {}},
      {"LHA 2.13 stub: first character never compared",
       "C:\\X.EXE",
       With(exe, 1, "XFX 2.13"),
       LHA,
       {}},
      {"LHARC stub", "C:\\X.EXE", With(exe, 1, "SFX 1.13"), LHARC, {}},
      {"LARC stub in the line window", "C:\\X.EXE", With(exe, 1, "SFX by LAR"), LARC, {}},
      {"LHA 2.12 stub", "C:\\X.EXE", With(exe, 1, "SFX 2.12"), LHA, {}},
      {"the line window runs on into buf",
       "C:\\X.EXE",
       With(With(exe, 0, "\n"), 20, "SFX 1.13"),
       LHARC,
       {}},
      {"the line window ends at file byte 50",
       "C:\\X.EXE",
       With(With(exe, 0, "\n"), 43, "SFX 1.13"),
       LHARC,
       {}},
      {"beyond it only the block window sees it: LHA",
       "C:\\X.EXE",
       With(With(exe, 0, "\n"), 44, "SFX 1.13"),
       LHA,
       {}},
      {"SFX 1. beyond the line window: LHA", "C:\\X.EXE", With(exe, 60, "SFX 1.13"), LHA, {}},
      {"PKZIP2 stub by its header alone", "C:\\X.EXE", With(exe, 0, "MZ\xBA\x01\x06"), PKZIP2, {}},
      {"PKZIP2 stub 9A 01 with KWARE",
       "C:\\X.EXE",
       With(With(exe, 0, "MZ\x9A\x01"), 60, "PKWARE"),
       PKZIP2,
       {}},
      {"PKZIP2 stub 9A 01 needs KWARE too",
       "C:\\X.EXE",
       With(exe, 0, "MZ\x9A\x01"),
       NOT_AN_ARCHIVE,
       {}},
      {"PKZIP2 stub F5 01 with KWARE",
       "C:\\X.EXE",
       With(With(exe, 0, "MZ\xF5\x01"), 60, "PKWARE"),
       PKZIP2,
       {}},
      {"ICE stub", "C:\\X.EXE", With(exe, 60, "LHice's"), ICE, {}},
      {"SFX 2. in the block window: LHA", "C:\\X.EXE", With(exe, 60, "SFX 2.0"), LHA, {}},
      {"PKZIP1 stub", "C:\\X.EXE", With(With(exe, 0, "MZ\xEF\x01\x19"), 60, "PKWARE"), PKZIP1, {}},
      {"SQZ stub: PKLITE", "C:\\X.EXE", With(With(exe, 0, "MZ\xAC\x01"), 60, "PKLITE"), SQZ, {}},
      {"ARJ stub: RJSX", "C:\\X.EXE", With(exe, 60, "RJSX"), ARJ, {}},
      {"block window from file byte 1", "C:\\X.EXE", With(exe, 1, "JSX"), ARJ, {}},
      {"file byte 0 is outside it", "C:\\X.EXE", With(exe, 0, "JSX"), NOT_AN_ARCHIVE, {}},
      {"block window ends at file byte 99", "C:\\X.EXE", With(exe, 97, "JSX"), ARJ, {}},
      {"file byte 100 is outside it", "C:\\X.EXE", With(exe, 98, "JSX"), NOT_AN_ARCHIVE, {}},
      {"upper and lower case differ", "C:\\X.EXE", With(exe, 60, "rjsx"), NOT_AN_ARCHIVE, {}},
      {".COM anywhere reaches the stub tests",
       "C:\\TOOLS.COM\\A.DAT",
       With(exe, 60, "RJSX"),
       ARJ,
       {}},
  });
}

// --- Self-extractor stage: the reads at 770, at 500 and at the end --------------

TEST(IdentifyTest, StubTailsAndWhatEarlierReadsLeft) {
  const std::string exe = Spaces(1000);
  RunCases({
      {"ARC6 stub at 770", "C:\\X.EXE", With(exe, 800, "Extract un-Pack"), ARC6, {}},
      {"LARC stub at 500", "C:\\X.EXE", With(exe, 510, "SFX by LAR"), LARC, {}},
      {"the read at 500 keeps what the read at 770 left",
       "C:\\X.EXE",
       With(exe, 830, "SFX by LAR"),
       LARC,
       {}},
      {"DWC at the end", "C:\\X.EXE", With(exe, 997, "DWC"), DWC, {}},
      {"DWC: what the read at 770 left", "C:\\X.EXE", With(exe, 820, "WC"), DWC, {}},
      {"DWC: what the read at 500 left", "C:\\X.EXE", With(exe, 530, "WC"), DWC, {}},
      {"DWC: WC at the first two of the last 20 bytes",
       "C:\\X.EXE",
       With(exe, 980, "WC"),
       NOT_AN_ARCHIVE,
       {}},
      {"reads keep what they do not replace", "C:\\X.EXE", With(Spaces(520), 60, "WC"), DWC, {}},
      {"a file shorter than 20 bytes", "C:\\X.EXE", Spaces(10) + "D", NOT_AN_ARCHIVE, {kFread}},
      {"nothing matched", "C:\\X.EXE", exe, NOT_AN_ARCHIVE, {}},
  });
}

TEST(IdentifyTest, ReadsAtMostSixTimesAndClosesTheFile) {
  CountingPlatform plat;
  plat.WriteFile("X.EXE", Spaces(1000));
  EXPECT_EQ(CHKF("C:\\X.EXE"), NOT_AN_ARCHIVE);
  EXPECT_EQ(plat.counts.opens, 1);
  EXPECT_EQ(plat.counts.reads, 6);
  EXPECT_EQ(plat.counts.requested, 333U);
  EXPECT_EQ(plat.counts.open_now, 0);
}

TEST(IdentifyTest, EachIdentificationStartsWithAClearedWorkArea) {
  // The first file leaves "WC" where the second's block window looks.
  CountingPlatform plat;
  plat.WriteFile("A.EXE", With(Spaces(1000), 820, "WC"));
  plat.WriteFile("B.EXE", Spaces(30));
  EXPECT_EQ(CHKF("C:\\A.EXE"), DWC);
  EXPECT_EQ(CHKF("C:\\B.EXE"), NOT_AN_ARCHIVE);
}

// --- brute ----------------------------------------------------------------------

using Area = std::array<std::uint8_t, kWindowEnd + 1>;

Area AreaWith(std::size_t at, std::string_view run) {
  Area a{};
  for (std::size_t k = 0; k < run.size(); ++k) a[at + k] = static_cast<std::uint8_t>(run[k]);
  return a;
}

TEST(BruteTest, WindowEndsAndRestarts) {
  struct BruteCase {
    const char* what;
    Area a;
    std::string_view p;
    int found;
  };
  const BruteCase cases[] = {
      {"empty signature", Area{}, "", 1},
      {"one character", Area{}, "Q", 1},
      {"first character never compared", AreaWith(1, "XFX"), "SFX", 1},
      {"a run ending at a[100]", AreaWith(99, "FX"), "SFX", 1},
      {"a run beginning at a[0]", AreaWith(0, "FX"), "SFX", 0},
      {"a run cut off by the end", AreaWith(100, "F"), "SFX", 0},
      {"restart just after the attempt began", AreaWith(1, "AAAB"), "?AAB", 1},
      {"zero bytes do not end the search", AreaWith(90, "\0KWARE"s), "PKWARE", 1},
      {"case matters", AreaWith(10, "kware"), "PKWARE", 0},
      {"nothing there", Area{}, "RJSX", 0},
  };
  for (const BruteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(brute(c.a, c.p), c.found);
  }
}

// --- Archives made by Debian's archivers -------------------------------------------

std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VORLANX_TEST_DATA) + "/recognition/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
    const std::string bytes = Sample(s.file);
    ASSERT_GE(bytes.size(), 20U);
    test::TestPlatform plat;
    plat.WriteFile(std::string("IN/") + s.file, bytes);
    plat.WriteFile("IN/SAMPLE.DAT", bytes);
    EXPECT_EQ(CHKF(std::string("C:\\IN\\") + s.file), s.by_name);
    EXPECT_EQ(CHKF("C:\\IN\\SAMPLE.DAT"), s.by_content);
    EXPECT_TRUE(plat.boxes.empty());
  }
}

TEST(IdentifyTest, ZipNinePacksWithTheMaximumFlag) {
  // The maximum-compression shortcut of the drop handling reads this flag.
  const std::string max = Sample("MAX.ZIP");
  const std::string def = Sample("DEFAULT.ZIP");
  ASSERT_GT(max.size(), 6U);
  ASSERT_GT(def.size(), 6U);
  EXPECT_EQ(max[6], '\x02');
  EXPECT_EQ(def[6], '\x00');
}

}  // namespace
}  // namespace vorlanx
