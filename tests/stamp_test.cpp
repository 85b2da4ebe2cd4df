// The authenticity-stamp check: the ARJ envelope word, the ZIP walk to the
// central directory and the judgement of the header it ends at.
#include "recognition/stamp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/state.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using namespace std::string_literals;

// --- Byte builders ----------------------------------------------------------

std::string Le16(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
  return Le16(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

// A local header with the given fields; the name, extra field and data are
// appended by the caller (or left out, for a file cut short).
std::string LocalHeader(std::uint32_t compsize, std::uint16_t namelen, std::uint16_t fieldlen) {
  return "PK\x03\x04"s + Le16(20) + Le16(0) + Le16(8) + Le32(0) + Le32(0) + Le32(compsize) +
         Le32(compsize) + Le16(namelen) + Le16(fieldlen);
}

// One member: its local header, name, extra field and data.
std::string Member(const std::string& name, const std::string& data,
                   const std::string& extra = "") {
  return LocalHeader(static_cast<std::uint32_t>(data.size()),
                     static_cast<std::uint16_t>(name.size()),
                     static_cast<std::uint16_t>(extra.size())) +
         name + extra + data;
}

// A central directory header with the given attributes.
std::string Central(const std::string& name, std::uint16_t internal, std::uint32_t external,
                    std::uint32_t fullsize = 5) {
  return "PK\x01\x02"s + Le16(20) + Le16(20) + Le16(0) + Le16(8) + Le32(0) + Le32(0) + Le32(5) +
         Le32(fullsize) + Le16(static_cast<std::uint16_t>(name.size())) + Le16(0) + Le16(0) +
         Le16(0) + Le16(internal) + Le32(external) + Le32(0) + name;
}

const std::string kEnd = "PK\x05\x06"s + std::string(18, '\0');

// Two members of five bytes, then the central directory with the given
// attributes on its first entry.
std::string TwoMembers(std::uint16_t internal, std::uint32_t external) {
  return Member("A.TXT", "hello") + Member("B.TXT", "world") +
         Central("A.TXT", internal, external) + Central("B.TXT", 0, 0x20) + kEnd;
}

// The first 26 bytes of an ARJ main header, with bytes 24 to 27 as given.
std::string ArjHeader(std::uint32_t at24) {
  return "\x60\xEA"s + Le16(0x2E) + std::string(20, '\x01') + Le32(at24) + "SAMPLE.ARJ";
}

// A member's name whose bytes 6 to 11 stand where a central header has its
// internal (36) and external (38) attributes, when the member's local
// header is judged as a central one.
std::string NameWithAttributes(std::uint16_t internal, std::uint32_t external) {
  return "NAMEXX"s + Le16(internal) + Le32(external);
}

// --- A platform that knows which files are open ------------------------------

class TrackedFile : public test::ForwardingFile {
 public:
  TrackedFile(std::unique_ptr<File> inner, int& open_now)
      : ForwardingFile(std::move(inner)), open_now_(open_now) {
    ++open_now_;
  }
  ~TrackedFile() override { --open_now_; }

 private:
  int& open_now_;
};

class TrackingPlatform : public test::TestPlatform {
 public:
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    if (mode == "at") open_when_logging.push_back(open_now);
    if (mode == "rb") opened.push_back(path);
    auto f = TestPlatform::Open(path, mode);
    if (!f) return f;
    return std::make_unique<TrackedFile>(std::move(f), open_now);
  }
  int open_now = 0;                    // files open at this moment
  std::vector<int> open_when_logging;  // files open as each log line was begun
  std::vector<std::string> opened;     // the paths opened for reading
};

struct StampCase {
  const char* what;
  std::string bytes;
  ArchiveKind archiver;
  std::int16_t stamped;
};

class StampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.LogFile = "C:\\VORLANX.LOG";
    current.FullDropFile = "C:\\IN\\A.ZIP";
    LogBanner();  // the date of every log line
  }
  std::int16_t Check(const std::string& bytes, ArchiveKind archiver) {
    plat.WriteFile("IN/A.ZIP", bytes);
    plat.WriteFile("VORLANX.LOG", "");
    current.Archiver = archiver;
    return checkthatav("C:\\IN\\A");
  }
  std::string Log() const { return plat.ReadFile("VORLANX.LOG"); }
  void RunCases(const std::vector<StampCase>& cases) {
    for (const StampCase& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Check(c.bytes, c.archiver), c.stamped);
      // Only a stamped ZIP archive is logged.
      if (c.stamped && c.archiver != ARJ) {
        EXPECT_EQ(Log(), kStampedLine);
      } else {
        EXPECT_EQ(Log(), "");
      }
      EXPECT_TRUE(plat.boxes.empty());
      EXPECT_EQ(plat.open_now, 0) << "file left open";
    }
  }
  // The log line of a stamped C:\IN\A.ZIP, at the test platform's time.
  const std::string kStampedLine = "\r\n 03/07/1995 09:05:01  C:\\IN\\A is -AV Stamped ";
  TrackingPlatform plat;
};

// --- ARJ ------------------------------------------------------------------------

TEST_F(StampTest, ArjEnvelopeWord) {
  RunCases({
      {"word at 24 set", ArjHeader(0x1234), ARJ, 1},
      {"no envelope", ArjHeader(0), ARJ, 0},
      {"negative word counts as set", ArjHeader(0x8000), ARJ, 1},
      {"an envelope at a multiple of 65536 goes unseen", ArjHeader(0x00030000), ARJ, 0},
      {"short file: the missing bytes are 0", ArjHeader(0x1234).substr(0, 24), ARJ, 0},
      {"empty file", "", ARJ, 0},
  });
}

// --- ZIP: the judgement ----------------------------------------------------------

TEST_F(StampTest, ZipAttributesOfTheFirstCentralHeader) {
  RunCases({
      {"internal 3, external set", TwoMembers(3, 0x20), PKZIP2, 1},
      {"PKZIP1 is walked alike", TwoMembers(3, 0x20), PKZIP1, 1},
      {"internal 2 is not enough", TwoMembers(2, 0x20), PKZIP2, 0},
      {"internal 8000 is negative", TwoMembers(0x8000, 0x20), PKZIP2, 0},
      {"internal FFFF is negative", TwoMembers(0xFFFF, 0x20), PKZIP2, 0},
      {"highest positive internal", TwoMembers(0x7FFF, 0x20), PKZIP2, 1},
      {"external 0", TwoMembers(3, 0), PKZIP2, 0},
      {"external: all 32 bits count", TwoMembers(3, 0x80000000), PKZIP2, 1},
      {"only the first central header is judged",
       Member("A.TXT", "hello") + Member("B.TXT", "world") + Central("A.TXT", 0, 0x20) +
           Central("B.TXT", 3, 0x20) + kEnd,
       PKZIP2, 0},
  });
}

// --- ZIP: where the walk ends -------------------------------------------------------

TEST_F(StampTest, ZipWalkEnds) {
  const std::string stamp_in_name = NameWithAttributes(3, 0x20);
  RunCases({
      {"a 0-byte member ends the walk: the stamp further on is unseen",
       Member(NameWithAttributes(0, 0x20), "") + Member("B.TXT", "world") +
           Central("A.TXT", 3, 0x20) + kEnd,
       PKZIP2, 0},
      {"the member that ends the walk is judged as a central header",
       Member(stamp_in_name, "") + Central("A", 0, 0) + kEnd, PKZIP2, 1},
      {"a member of over 1,000,000 bytes ends the walk",
       LocalHeader(1000001, 12, 0) + stamp_in_name, PKZIP2, 1},
      {"a negative size ends the walk", LocalHeader(0x80000000, 12, 0) + stamp_in_name, PKZIP2, 1},
      {"a name of 32768 bytes or more is negative: the walk ends",
       LocalHeader(5, 0x8000, 0) + stamp_in_name + Central("A", 0, 0) + kEnd, PKZIP2, 1},
      {"a central header with an entry of 65536 bytes or more is walked over",
       Member("A", "hello") + Central("A", 3, 0x20, 0x10000) + kEnd, PKZIP2, 0},
      {"the extra field is skipped", Member("A", "hello", "EXTRA") + Central("A", 3, 0x20) + kEnd,
       PKZIP2, 1},
      {"the extra field length is signed",
       LocalHeader(12, 1, 0xFFFE) + "A" + "helloworld" + Central("A", 3, 0x20) + kEnd, PKZIP2, 1},
  });
}

TEST_F(StampTest, ZipMemberOfExactly1000000BytesIsWalkedOver) {
  // The name leaves the member's own header unstamped when it is judged.
  const std::string name = NameWithAttributes(0, 0);
  const std::string data(1000000, 'x');
  EXPECT_EQ(Check(Member(name, data) + Central(name, 3, 0x20) + kEnd, PKZIP2), 1);
  EXPECT_EQ(Check(Member(name, data + "x") + Central(name, 3, 0x20) + kEnd, PKZIP2), 0);
}

TEST_F(StampTest, ZipShortAndHostileFiles) {
  const std::string stamped = TwoMembers(3, 0x20);
  const std::size_t central = stamped.find("PK\x01\x02");
  RunCases({
      {"empty file", "", PKZIP2, 0},
      {"shorter than a header", "PK\x03\x04\x14", PKZIP2, 0},
      {"the central header cut before its attributes", stamped.substr(0, central + 37), PKZIP2, 0},
      {"the central header cut inside its external attributes", stamped.substr(0, central + 39),
       PKZIP2, 1},
      {"a name running past the end", LocalHeader(5, 400, 0) + "A", PKZIP2, 0},
      {"data running past the end", LocalHeader(900000, 1, 0) + "A", PKZIP2, 0},
      // A negative extra field that leads back to the same header would go
      // round for ever; the walk ends at the header instead.
      {"a move back to the same header", LocalHeader(1, 1, static_cast<std::uint16_t>(-32)) + "AB",
       PKZIP2, 0},
      {"a move back before the start", LocalHeader(1, 1, static_cast<std::uint16_t>(-100)) + "AB",
       PKZIP2, 0},
      {"a move back judged where it stopped",
       LocalHeader(1, 12, static_cast<std::uint16_t>(-50)) + NameWithAttributes(3, 0x20), PKZIP2,
       1},
  });
}

// --- Opening, logging ------------------------------------------------------------

TEST_F(StampTest, OpensFullDropFileAndLogsFileWhileTheArchiveIsOpen) {
  plat.WriteFile("IN/A.ZIP", TwoMembers(3, 0x20));
  plat.WriteFile("VORLANX.LOG", "");
  current.Archiver = PKZIP2;
  EXPECT_EQ(checkthatav("C:\\ELSE\\WHERE"), 1);
  EXPECT_EQ(plat.opened, std::vector<std::string>{"C:\\IN\\A.ZIP"});
  EXPECT_EQ(Log(), "\r\n 03/07/1995 09:05:01  C:\\ELSE\\WHERE is -AV Stamped ");
  EXPECT_EQ(plat.open_when_logging, std::vector<int>{1});
  EXPECT_EQ(plat.open_now, 0);
}

TEST_F(StampTest, ArchiveThatCannotBeOpened) {
  for (ArchiveKind kind : {PKZIP2, ARJ}) {
    plat.boxes.clear();
    current.Archiver = kind;
    current.FullDropFile = "C:\\IN\\MISSING.ZIP";
    EXPECT_EQ(checkthatav("C:\\IN\\MISSING"), 0);
    EXPECT_EQ(plat.boxes, (std::vector<test::Box>{{hWnd, "Problems opening file to check -AV stamp",
                                                   "Error", MB_OK | MB_ICONHAND}}));
  }
}

// --- Archives made by Debian's archivers -------------------------------------------

std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VORLANX_TEST_DATA) + "/recognition/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The walk reaches the central directory of real archives: unstamped as they
// are, stamped once their first central header says so.
TEST_F(StampTest, SampleArchives) {
  for (const char* name : {"STORED.ZIP", "DEFAULT.ZIP", "MAX.ZIP", "SEVENZ.ZIP"}) {
    SCOPED_TRACE(name);
    std::string zip = Sample(name);
    const std::size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    EXPECT_EQ(Check(zip, PKZIP2), 0);
    zip.replace(central + kZipavitFileattrib, 2, Le16(3));
    EXPECT_EQ(Check(zip, PKZIP2), 1);
  }
  std::string arj = Sample("SAMPLE.ARJ");
  ASSERT_GE(arj.size(), kDeeparjSize);
  EXPECT_EQ(Check(arj, ARJ), 0);
  arj.replace(kDeeparjWhatINeed, 2, Le16(0x0400));
  EXPECT_EQ(Check(arj, ARJ), 1);
}

}  // namespace
}  // namespace vorlanx
