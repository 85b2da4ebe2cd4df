// The authenticity-stamp check: the ARJ main header (plain and after a
// self-extractor's stub) and its envelope, the ZIP walk to the central
// directory, the end record where the walk stops short, and the judgement.
#include "recognition/stamp.h"

#include <gtest/gtest.h>

#include "tests/support/samples.h"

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

// An end of central directory record naming the central directory at
// `central`, with a comment.
std::string End(std::size_t central, const std::string& comment = "") {
  return "PK\x05\x06"s + std::string(12, '\0') + Le32(static_cast<std::uint32_t>(central)) +
         Le16(static_cast<std::uint16_t>(comment.size())) + comment;
}

// An end record that names offset 0 (no central directory of its own).
const std::string kEnd = End(0);

// An archive: `members`, then `central`, then the end record that names
// where the central directory begins.
std::string Zip(const std::string& members, const std::string& central,
                const std::string& comment = "") {
  return members + central + End(members.size(), comment);
}

// Two members of five bytes, then the central directory with the given
// attributes on its first entry.
std::string TwoMembers(std::uint16_t internal, std::uint32_t external) {
  return Zip(Member("A.TXT", "hello") + Member("B.TXT", "world"),
             Central("A.TXT", internal, external) + Central("B.TXT", 0, 0x20));
}

// The first 28 bytes of an ARJ main header, with bytes 24 to 27 as given.
std::string ArjHeader(std::uint32_t at24) {
  return "\x60\xEA"s + Le16(0x2E) + std::string(20, '\x01') + Le32(at24) + "SAMPLE.ARJ";
}

// A whole ARJ main header with a correct CRC-32: its basic header is
// `basic` (at least 24 bytes, the envelope at its bytes 20 to 23).
std::string ArjMain(std::string basic, std::uint32_t envelope) {
  basic.replace(20, 4, Le32(envelope));
  const std::uint32_t crc =
      Crc32(reinterpret_cast<const std::uint8_t*>(basic.data()), basic.size());
  return "\x60\xEA"s + Le16(static_cast<std::uint16_t>(basic.size())) + basic + Le32(crc);
}

// A self-extractor: a DOS executable stub of `stub_size` bytes, its size
// in its header, then `archive`.
std::string SelfExtractor(std::uint32_t stub_size, const std::string& archive) {
  // The relocation table's offset at 24 is 0x40, as in common stubs.
  std::string stub = "MZ"s + Le16(static_cast<std::uint16_t>(stub_size % 512)) +
                     Le16(static_cast<std::uint16_t>((stub_size + 511) / 512));
  stub += std::string(18, '\0') + Le16(0x40);
  stub.resize(stub_size, '\x90');
  return stub + archive;
}

// A member's name whose bytes 6 to 11 stand where a central header has its
// internal (36) and external (38) attributes, when the member's local
// header is judged as a central one.
std::string NameWithAttributes(std::uint16_t internal, std::uint32_t external) {
  return "NAMEXX"s + Le16(internal) + Le32(external);
}

// A move by `n` bytes as an extra-field length: negative ones as the 16-bit
// two's complement the field holds.
std::uint16_t ExtraMove(int n) {
  return static_cast<std::uint16_t>(n);
}

// --- The check on a file of the drive ------------------------------------------

// What a self-extractor's search may read at most besides the file.
constexpr std::size_t kArjSearchBound = 65536 + kArjLargestBasic + kArjHeaderSize;

// A file that counts the bytes its reads obtained.
class ObtainedBytes : public test::ForwardingFile {
 public:
  ObtainedBytes(std::unique_ptr<File> inner, std::size_t& obtained)
      : ForwardingFile(std::move(inner)), obtained_(obtained) {}
  std::size_t Read(void* buf, std::size_t n) override {
    const std::size_t got = ForwardingFile::Read(buf, n);
    obtained_ += got;
    return got;
  }

 private:
  std::size_t& obtained_;
};

struct StampCase {
  const char* what;
  std::string bytes;
  ArchiveKind kind;
  bool stamped;
};

class StampTest : public ::testing::Test {
 protected:
  // The check on `bytes` as C:\IN\A.ZIP, opened through the platform.
  bool Check(const std::string& bytes, ArchiveKind kind) {
    plat.WriteFile("IN/A.ZIP", bytes);
    std::unique_ptr<File> opened = plat.Open("C:\\IN\\A.ZIP", "rb");
    EXPECT_NE(opened, nullptr);
    if (!opened) return false;
    obtained = 0;
    ObtainedBytes archive(std::move(opened), obtained);
    return HasAuthenticityStamp(archive, kind);
  }
  void RunCases(const std::vector<StampCase>& cases) {
    for (const StampCase& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(Check(c.bytes, c.kind), c.stamped);
      // The walk reads each byte of the file at most once, whatever its
      // fields say; then the end record's search reads the file's tail
      // once, and the judgement one central header.
      EXPECT_LE(obtained, 2 * c.bytes.size() + 2 * kZipCentralSize + kArjSearchBound);
    }
  }
  test::TestPlatform plat;
  std::size_t obtained = 0;  // bytes the last check's reads obtained
};

// --- ARJ ------------------------------------------------------------------------

TEST_F(StampTest, ArjEnvelopePosition) {
  RunCases({
      {"envelope position set", ArjHeader(0x1234), ARJ, true},
      {"no envelope", ArjHeader(0), ARJ, false},
      {"high bit set", ArjHeader(0x80000000), ARJ, true},
      {"an envelope at a multiple of 65536: all 32 bits count", ArjHeader(0x00030000), ARJ, true},
      {"short file: the missing bytes are 0", ArjHeader(0x1234).substr(0, 24), ARJ, false},
      {"empty file", "", ARJ, false},
  });
}

// In a self-extractor the main header follows the stub: the first header
// id whose basic header size is 1 to 2,600 and whose CRC-32 matches. The
// stub's own bytes (its relocation-table offset at 24, most of all) are
// never taken for the header.
TEST_F(StampTest, ArjSelfExtractor) {
  const std::string basic(30, '\x01');
  const std::string plain = ArjMain(basic, 0);
  const std::string stamped = ArjMain(basic, 0x4000);
  std::string bad_crc = stamped;
  bad_crc[bad_crc.size() - 1] ^= 1;
  // A header id with an impossible size, then the real header.
  const std::string false_start = "\x60\xEA"s + Le16(3000) + plain;
  RunCases({
      {"unstamped, stub of 4,000 bytes", SelfExtractor(4000, plain), ARJ, false},
      {"stamped", SelfExtractor(4000, stamped), ARJ, true},
      {"stamped, stub of whole pages", SelfExtractor(4096, stamped), ARJ, true},
      {"stamped at 65536: all 32 bits", SelfExtractor(4000, ArjMain(basic, 0x10000)), ARJ, true},
      {"a wrong CRC: no header", SelfExtractor(4000, bad_crc), ARJ, false},
      {"an id with a size over 2,600 is passed over",
       SelfExtractor(4000, false_start.substr(0, 4) + ArjMain(basic, 7)), ARJ, true},
      {"no archive after the stub", SelfExtractor(4000, ""), ARJ, false},
      {"the header beyond the search window",
       SelfExtractor(4000, std::string(70000, '\0') + stamped), ARJ, false},
  });
}

// --- ZIP: the judgement ----------------------------------------------------------

TEST_F(StampTest, ZipAttributesOfTheFirstCentralHeader) {
  RunCases({
      {"internal 3, external set", TwoMembers(3, 0x20), PKZIP2, true},
      {"PKZIP1 is walked alike", TwoMembers(3, 0x20), PKZIP1, true},
      {"internal 2 is not enough", TwoMembers(2, 0x20), PKZIP2, false},
      {"internal 8000 is negative", TwoMembers(0x8000, 0x20), PKZIP2, false},
      {"internal FFFF is negative", TwoMembers(0xFFFF, 0x20), PKZIP2, false},
      {"highest positive internal", TwoMembers(0x7FFF, 0x20), PKZIP2, true},
      {"external 0", TwoMembers(3, 0), PKZIP2, false},
      {"external: all 32 bits count", TwoMembers(3, 0x80000000), PKZIP2, true},
      {"only the first central header is judged",
       Member("A.TXT", "hello") + Member("B.TXT", "world") + Central("A.TXT", 0, 0x20) +
           Central("B.TXT", 3, 0x20) + kEnd,
       PKZIP2, false},
  });
}

// --- ZIP: where the walk ends -------------------------------------------------------

// Only a record that is a central directory header is judged. Where the
// walk ends elsewhere (an empty or a large member, a size out of range), the
// end record names the central directory; without one the file is not
// stamped: a local header's or a name's bytes are never taken for
// attributes.
TEST_F(StampTest, ZipWalkEnds) {
  const std::string stamp_in_name = NameWithAttributes(3, 0x20);
  const std::string a = Member(NameWithAttributes(0, 0x20), "");
  RunCases({
      {"an empty first member, unstamped",
       Zip(a + Member("B.TXT", "world"), Central("A", 0, 0x20) + Central("B", 0, 0x20)), PKZIP2,
       false},
      {"an empty first member, stamped",
       Zip(a + Member("B.TXT", "world"), Central("A", 3, 0x20) + Central("B", 0, 0x20)), PKZIP2,
       true},
      {"an empty later member, unstamped",
       Zip(Member("A.TXT", "hello") + Member(stamp_in_name, ""),
           Central("A", 0, 0x20) + Central("B", 0, 0x20)),
       PKZIP2, false},
      {"an empty member whose name looks like a stamp, no end record",
       Member(stamp_in_name, "") + Central("A", 0, 0), PKZIP2, false},
      {"a member of over 1,000,000 bytes, cut short", LocalHeader(1000001, 12, 0) + stamp_in_name,
       PKZIP2, false},
      {"a negative size", LocalHeader(0x80000000, 12, 0) + stamp_in_name, PKZIP2, false},
      {"a name of 32768 bytes or more is negative: the walk ends",
       LocalHeader(5, 0x8000, 0) + stamp_in_name + Central("A", 0, 0) + kEnd, PKZIP2, false},
      {"a central header with an entry of 65536 bytes or more: found from the end",
       Zip(Member("A", "hello"), Central("A", 3, 0x20, 0x10000)), PKZIP2, true},
      {"the same, unstamped", Zip(Member("A", "hello"), Central("A", 0, 0x20, 0x10000)), PKZIP2,
       false},
      {"an archive comment after the end record",
       Zip(a, Central("A", 3, 0x20), "A COMMENT " + stamp_in_name), PKZIP2, true},
      {"an end record naming no central header", a + Central("A", 3, 0x20) + End(3), PKZIP2, false},
      {"the extra field is skipped", Zip(Member("A", "hello", "EXTRA"), Central("A", 3, 0x20)),
       PKZIP2, true},
      {"the extra field length is signed",
       Zip(LocalHeader(12, 1, ExtraMove(-2)) + "A" + "helloworld", Central("A", 3, 0x20)), PKZIP2,
       true},
  });
}

// A first member of 1.2 MB ends the walk; the end record leads to the
// central directory, judged as it is.
TEST_F(StampTest, ZipLargeFirstMember) {
  const std::string big = Member(NameWithAttributes(3, 0x20), std::string(1200000, 'x'));
  EXPECT_FALSE(Check(Zip(big, Central("A", 0, 0x20)), PKZIP2));
  EXPECT_TRUE(Check(Zip(big, Central("A", 3, 0x20)), PKZIP2));
}

TEST_F(StampTest, ZipMemberOfExactly1000000BytesIsWalkedOver) {
  // Without an end record only the walk can reach the central header.
  const std::string name = NameWithAttributes(3, 0x20);
  const std::string data(1000000, 'x');
  EXPECT_TRUE(Check(Member(name, data) + Central(name, 3, 0x20) + kEnd, PKZIP2));
  EXPECT_FALSE(Check(Member(name, data + "x") + Central(name, 3, 0x20) + kEnd, PKZIP2));
}

TEST_F(StampTest, ZipShortAndHostileFiles) {
  const std::string stamped = TwoMembers(3, 0x20);
  const std::size_t central = stamped.find("PK\x01\x02");
  // A first member of 36 bytes; the second header at 36 has a name of 12,
  // after which a move of -78 would lead back to the first header.
  const std::string loop_of_two = Member("A", "hello") +
                                  LocalHeader(1, 12, ExtraMove(-36 - 30 - 12 - 1)) +
                                  NameWithAttributes(3, 0x20);
  RunCases({
      {"empty file", "", PKZIP2, false},
      {"shorter than a header", "PK\x03\x04\x14", PKZIP2, false},
      {"the central header cut before its attributes", stamped.substr(0, central + 37), PKZIP2,
       false},
      {"the central header cut inside its external attributes", stamped.substr(0, central + 39),
       PKZIP2, true},
      {"a name running past the end", LocalHeader(5, 400, 0) + "A", PKZIP2, false},
      {"data running past the end", LocalHeader(900000, 1, 0) + "A", PKZIP2, false},
      // The walk's move past the end of a file longer than one read must
      // not hide the end record from the search at the file's end.
      {"data running past the end, then the end record",
       Zip(LocalHeader(900000, 1, 0) + "A" + std::string(1500, 'x'), Central("A", 3, 0x20)), PKZIP2,
       true},
      // A negative extra field that leads back to a header already read
      // would go round for ever; the walk ends at the header instead.
      {"a move back to the same header", LocalHeader(1, 1, ExtraMove(-32)) + "AB", PKZIP2, false},
      {"a move back to an earlier header ends where it stopped: not a central header", loop_of_two,
       PKZIP2, false},
      {"a move back before the start", LocalHeader(1, 1, ExtraMove(-100)) + "AB", PKZIP2, false},
      {"a move back, then the end record", Zip(loop_of_two, Central("A", 3, 0x20)), PKZIP2, true},
  });
}

// --- Archives made by Debian's archivers -------------------------------------------

// The walk reaches the central directory of real archives: unstamped as they
// are, stamped once their first central header says so.
TEST_F(StampTest, SampleArchives) {
  for (const char* name : {"STORED.ZIP", "DEFAULT.ZIP", "MAX.ZIP", "SEVENZ.ZIP"}) {
    SCOPED_TRACE(name);
    std::string zip = test::ReadSample(name);
    const std::size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    EXPECT_FALSE(Check(zip, PKZIP2));
    zip.replace(central + kZipCentralInternalAt, 2, Le16(3));
    EXPECT_TRUE(Check(zip, PKZIP2));
  }
  std::string arj = test::ReadSample("SAMPLE.ARJ");
  ASSERT_GE(arj.size(), kArjHeaderSize);
  EXPECT_FALSE(Check(arj, ARJ));
  arj.replace(kArjEnvelopeAt, 4, Le32(0x00010000));
  EXPECT_TRUE(Check(arj, ARJ));
}

// --- Maximum compression ---------------------------------------------------------

// Only the low byte of the first local header's flag tells: 2 is PKZIP 2's
// maximum compression; its high byte, the bits beside it, or a file that
// ends before the byte do not.
TEST_F(StampTest, MaximumCompressionIsTheFlagsLowByte) {
  const struct {
    const char* what;
    std::string bytes;
    bool maximum;
  } cases[] = {
      {"flag 2", test::Zip2(2), true},
      {"flag 0", test::Zip2(0), false},
      {"flag 3: maximum and encrypted", test::Zip2(3), false},
      {"flag 6", test::Zip2(6), false},
      {"2 in the high byte", std::string("PK\x03\x04\x14\x00\x00\x02", 8), false},
      {"the file ends with the flag's low byte", std::string("PK\x03\x04\x14\x00\x02", 7), true},
      {"the file ends before it", std::string("PK\x03\x04\x14\x00", 6), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat.WriteFile("IN/A.ZIP", c.bytes);
    std::unique_ptr<File> zip = plat.Open("C:\\IN\\A.ZIP", "rb");
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(c.maximum, MadeWithMaximumCompression(*zip));
  }
}

}  // namespace
}  // namespace vorlanx
