// What an archive's directory says it holds: the sample archives of
// Debian's archivers, a self-extractor's stub before them, and directories
// that do not hold together, which give no list rather than a wrong one.
#include "recognition/members.h"

#include <gtest/gtest.h>

#include <functional>

#include "recognition/stamp.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {

// How a failed expectation shows a member.
void PrintTo(const ArchiveMember& m, std::ostream* os) {
  *os << "{" << m.name << ", " << m.size << ", " << std::hex << m.crc << std::dec
      << (m.directory ? ", directory}" : "}");
}

namespace {

using namespace std::string_literals;

// What the sample archives hold (tests/data/recognition/README.md).
const ArchiveMember kHello{"HELLO.TXT", 17, 0x900041A2, false};
// The samples in the table share this size and CRC whichever archiver packed them, so both
// describe the unpacked file.
const ArchiveMember kFox{"FOX.TXT", 368, 0x367F97B6, false};

using Members = std::optional<std::vector<ArchiveMember>>;

// Runs the listing on bytes held in memory: List stores them as a file on the test platform's
// drive C: and opens that by its DOS path, so the code under test reads through File as usual.
class MembersTest : public ::testing::Test {
 protected:
  Members List(const std::string& bytes, ArchiveKind kind) {
    plat_.WriteFile("A.BIN", bytes);
    const std::unique_ptr<File> f = plat_.Open("C:\\A.BIN", "rb");
    // A file that does not open must fail here, because the nullopt returned next is also what the
    // refusal cases expect and would pass for a refusal.
    EXPECT_TRUE(f);
    return f ? ListMembers(*f, kind) : std::nullopt;
  }
  test::TestPlatform plat_;
};

// The little-endian bytes of a 16- or 32-bit value.
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  // The value is widened to 64 bits because callers also ask for 6 or 8 zero bytes, and shifting a
  // 32-bit value by 32 or more is undefined. Le(200, 2) gives C8 00.
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((std::uint64_t{v} >> (8 * i)) & 0xFF);
  return s;
}

// `bytes` with `n` bytes at `at` replaced by `with`.
std::string Patch(std::string bytes, std::size_t at, const std::string& with) {
  // As many bytes go as come in, so the length and all later offsets stay put. An offset past the
  // end throws.
  return bytes.replace(at, with.size(), with);
}

// An MZ stub of one 512-byte page, as self-extractors begin.
std::string Stub() {
  std::string stub(512, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  // Bytes 2 and 3, the length of the last page, stay 0, which in an MZ header means a full page.
  // The program therefore ends at byte 512, just where the tests append the archive.
  stub[4] = 1;  // one page, full
  return stub;
}

TEST_F(MembersTest, SampleArchivesListTheirMembers) {
  const struct {
    const char* sample;
    ArchiveKind kind;
    std::vector<ArchiveMember> members;
  } cases[] = {
      {"STORED.ZIP", PKZIP1, {kHello, kFox}}, {"DEFAULT.ZIP", PKZIP2, {kFox, kHello}},
      {"MAX.ZIP", PKZIP2, {kFox, kHello}},    {"SEVENZ.ZIP", PKZIP2, {kFox, kHello}},
      {"SAMPLE.ARJ", ARJ, {kHello, kFox}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::string bytes = test::ReadSample(c.sample);
    ASSERT_FALSE(bytes.empty());
    // Vectors compare in order, so members must come as the directory has them: STORED.ZIP gives
    // HELLO.TXT first, DEFAULT.ZIP gives FOX.TXT first.
    EXPECT_EQ(List(bytes, c.kind), Members(c.members));
    // After a self-extractor's stub.
    EXPECT_EQ(List(Stub() + bytes, c.kind), Members(c.members));
  }
  // Kinds without a directory to read, and a ZIP of a version DOS cannot read.
  EXPECT_EQ(List(test::ReadSample("SAMPLE.LZH"), LHA), std::nullopt);
  EXPECT_EQ(List(test::ReadSample("ZIP64.ZIP"), PKZIP2), std::nullopt);
}

// A ZIP archive built from its central directory entries alone: enough for
// the listing, which reads nothing else.
std::string CentralEntry(const std::string& name, std::uint32_t size, std::uint32_t crc,
                         const std::string& extra = "", const std::string& comment = "") {
  // The fixed part is 46 bytes, with the name length at offset 28, which a case below patches. The
  // lengths of name, extra field and comment must match what follows, as the next entry starts
  // after all three.
  return std::string("PK\x01\x02") + Le(20, 2) + Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) +
         Le(crc, 4) + Le(size, 4) + Le(size, 4) + Le(static_cast<std::uint32_t>(name.size()), 2) +
         Le(static_cast<std::uint32_t>(extra.size()), 2) +
         Le(static_cast<std::uint32_t>(comment.size()), 2) + Le(0, 8) + Le(0, 4) + name + extra +
         comment;
}
std::string EndRecord(std::uint32_t entries, std::uint32_t central_size,
                      const std::string& comment = "") {
  // The record is 22 bytes plus its comment, with the disk number at offset 4. The directory
  // offset is left 0 although Zip puts 10 bytes before the directory, so the good cases pass only
  // if the listing does not depend on that offset.
  return std::string("PK\x05\x06") + Le(0, 4) + Le(entries, 2) + Le(entries, 2) +
         Le(central_size, 4) + Le(0, 4) + Le(static_cast<std::uint32_t>(comment.size()), 2) +
         comment;
}
// The last two arguments falsify only what the end record claims, never the entries themselves.
// The sums are made as int so that -1 works: two entries with count_off -1 are recorded as one.
std::string Zip(const std::vector<std::string>& entries, const std::string& comment = "",
                int count_off = 0, int size_off = 0) {
  std::string central;
  for (const std::string& e : entries) central += e;
  return std::string("local data") + central +
         EndRecord(static_cast<std::uint32_t>(static_cast<int>(entries.size()) + count_off),
                   static_cast<std::uint32_t>(static_cast<int>(central.size()) + size_off),
                   comment);
}

TEST_F(MembersTest, ZipDirectory) {
  const std::string a = CentralEntry("SUB/A.TXT", 5, 0x12345678, "ex", "comment");
  // The closing slash alone marks this entry as a folder, since its attribute bytes are zero like
  // those of a file.
  const std::string dir = CentralEntry("SUB/", 0, 0);
  const std::vector<ArchiveMember> good = {{"SUB/", 0, 0, true},
                                           {"SUB/A.TXT", 5, 0x12345678, false}};
  // A search backwards from the end of the file meets this signature first. Only 16 bytes start
  // there, too few for a 22-byte record, so the search has to go on to the real one.
  const std::string end_signature_in_comment = "PK\x05\x06 not the end";
  // An archive without members gives an empty list, which differs from the nullopt of a refusal.
  // With dir at 50 bytes and a at 64, the directory is 114 bytes: recording 115 starts it on the
  // last byte of "local data", 113 on the K of its first signature, and 214 before the file
  // begins. The case without an end record keeps 21 of its 22 bytes.
  const struct {
    const char* what;
    std::string zip;
    Members members;
  } cases[] = {
      {"a folder and a file", Zip({dir, a}), good},
      {"a comment", Zip({dir, a}, "a comment"), good},
      {"an end signature in the comment", Zip({dir, a}, end_signature_in_comment), good},
      {"no members", Zip({}), Members(std::vector<ArchiveMember>{})},
      {"a count too large", Zip({dir, a}, "", 1), std::nullopt},
      {"a count too small", Zip({dir, a}, "", -1), std::nullopt},
      {"a directory size too large", Zip({dir, a}, "", 0, 1), std::nullopt},
      {"a directory size too small", Zip({dir, a}, "", 0, -1), std::nullopt},
      {"a directory larger than the file", Zip({dir, a}, "", 0, 100), std::nullopt},
      {"a name past the directory", Zip({Patch(a, 28, Le(200, 2))}), std::nullopt},
      {"an empty name", Zip({CentralEntry("", 1, 1)}), std::nullopt},
      {"not a central header", Zip({Patch(a, 3, "\x03")}), std::nullopt},
      {"a ZIP64 size", Zip({CentralEntry("BIG", 0xFFFFFFFF, 1)}), std::nullopt},
      {"a ZIP64 count", std::string("x") + EndRecord(0xFFFF, 0), std::nullopt},
      {"a second disk", Patch(Zip({a}), 10 + a.size() + 4, Le(1, 2)), std::nullopt},
      {"no end record", Zip({dir, a}).substr(0, 10 + dir.size() + a.size() + 21), std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(List(c.zip, PKZIP2), c.members);
  }
}

// An ARJ archive: its main header, the file headers with their data, the
// end; every header with its CRC-32.
std::string ArjHeader(const std::string& basic) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(basic.data());
  // The CRC covers the basic header alone, not the marker or the length before it. The closing
  // zero word says that no extended header follows.
  return std::string("\x60\xEA") + Le(static_cast<std::uint32_t>(basic.size()), 2) + basic +
         Le(Crc32(b, basic.size()), 4) + Le(0, 2);
}
std::string ArjBasic(char type, std::uint32_t compressed, std::uint32_t size, std::uint32_t crc,
                     const std::string& name, char flags = 0) {
  // The leading 30 is the size of the fixed part, itself included: 8 bytes here, four 4-byte
  // fields and 6 zeros. The name follows it, and the second NUL is an empty comment. Flags are at
  // offset 4, the type at 6.
  return std::string{30, 11, 1, 2, flags, 0, type, 0} + Le(0, 4) + Le(compressed, 4) + Le(size, 4) +
         Le(crc, 4) + Le(0, 6) + name + '\0' + '\0';
}
std::string ArjFile(char type, const std::string& name, const std::string& data, char flags = 0) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
  // The data is stored unpacked, so both sizes are its length. Empty data gives size 0 and CRC 0,
  // as the folder case expects.
  return ArjHeader(ArjBasic(type, static_cast<std::uint32_t>(data.size()),
                            static_cast<std::uint32_t>(data.size()), Crc32(b, data.size()), name,
                            flags)) +
         data;
}
// Type 2 marks the main header, which has no data after it.
const std::string kArjMain = ArjHeader(ArjBasic(2, 0, 0, 0, "X.ARJ"));
// The s suffix keeps the two NULs, where a plain literal would end at the first. They are a header
// length of zero, which ends the archive.
const std::string kArjEnd = "\x60\xEA\0\0"s;

TEST_F(MembersTest, ArjHeaders) {
  const std::string a = ArjFile(0, "SUB\\A.TXT", "hello");
  const std::string dir = ArjFile(3, "SUB", "");
  const std::string label = ArjFile(4, "DISK1", "");
  const std::vector<ArchiveMember> good = {{"SUB", 0, 0, true},
                                           {"SUB\\A.TXT", 5, 0x3610A686, false}};
  std::string bad_crc = a;
  // Four bytes of marker and length come first, so index 10 is offset 6 of the basic header, the
  // file type. It turns from 0 to 1 while the stored CRC stays that of the old bytes.
  bad_crc[10] ^= 1;
  // Flag 4 marks a file that goes on in the next volume and flag 8 one begun in an earlier volume.
  // One bad header costs the whole list, even when a sound member such as dir comes before it.
  const struct {
    const char* what;
    std::string arj;
    Members members;
  } cases[] = {
      {"a folder and a file", kArjMain + dir + a + kArjEnd, good},
      {"a volume label left out", kArjMain + label + dir + a + kArjEnd, good},
      {"no members", kArjMain + kArjEnd, Members(std::vector<ArchiveMember>{})},
      {"no end", kArjMain + dir + a, std::nullopt},
      {"cut in its data", kArjMain + dir + a.substr(0, a.size() - 1), std::nullopt},
      {"a header whose CRC does not match", kArjMain + dir + bad_crc + kArjEnd, std::nullopt},
      {"continued in the next volume", kArjMain + ArjFile(0, "A", "a", 4) + kArjEnd, std::nullopt},
      {"continued from the previous one", kArjMain + ArjFile(0, "A", "a", 8) + kArjEnd,
       std::nullopt},
      {"an unknown file type", kArjMain + ArjFile(7, "A", "a") + kArjEnd, std::nullopt},
      {"an empty name", kArjMain + ArjFile(0, "", "a") + kArjEnd, std::nullopt},
      {"no main header", a + kArjEnd, std::nullopt},
      {"garbage after a header", kArjMain + a + "junk", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(List(c.arj, ARJ), c.members);
  }
}

}  // namespace
}  // namespace vorlanx
