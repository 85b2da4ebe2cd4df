// Files of the drive read through a buffer of their own.
#include "host/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

class HostFileTest : public ::testing::Test {
 protected:
  test::TestPlatform plat;
};

// A file opened for reading is read through a buffer of its own: the bytes
// are the file's whatever the reads and moves, across the buffer's edges,
// up to the end and past it. The same for a file named by a DOS path and
// for one by the host path the platform handed out.
TEST_F(HostFileTest, ReadsThroughTheBufferAreTheFilesBytes) {
  std::string bytes;
  for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i % 251);
  plat.WriteFile("IN/BIG.BIN", bytes);
  plat.FileSystem().AllowHostPath(plat.Host("IN/BIG.BIN"));
  struct Step {
    std::int64_t offset;
    Whence whence;
    bool moved;         // the Seek succeeds
    std::size_t n;      // bytes asked for
    std::int64_t from;  // where the expected bytes begin
    std::size_t got;    // how many are obtained
  };
  const Step steps[] = {
      {0, Whence::Set, true, 10, 0, 10},         {505, Whence::Set, true, 20, 505, 20},
      {-3, Whence::Cur, true, 3, 522, 3},        {0, Whence::Set, true, 1300, 0, 1300},
      {-100, Whence::End, true, 200, 1200, 100}, {1000, Whence::Set, true, 600, 1000, 300},
      {5000, Whence::Set, true, 10, 5000, 0},    {-1, Whence::Set, false, 4, 5000, 0},
      {-1301, Whence::End, false, 4, 5000, 0},   {-1, Whence::End, true, 4, 1299, 1},
      {511, Whence::Set, true, 2, 511, 2},       {0, Whence::Set, true, 0, 0, 0},
  };
  for (const std::string& path : {std::string("C:\\IN\\BIG.BIN"), plat.Host("IN/BIG.BIN")}) {
    SCOPED_TRACE(path);
    auto f = plat.Open(path, "rb");
    ASSERT_TRUE(f);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::to_string(s.offset) + " " + std::to_string(static_cast<int>(s.whence)));
      EXPECT_EQ(s.moved, f->Seek(s.offset, s.whence));
      std::string buf(s.n, '?');
      EXPECT_EQ(s.got, f->Read(buf.data(), s.n));
      EXPECT_EQ(bytes.substr(std::min<std::size_t>(s.from, bytes.size()), s.got),
                buf.substr(0, s.got));
      EXPECT_EQ(s.from + static_cast<std::int64_t>(s.got), f->Tell());
    }
    EXPECT_FALSE(f->Write("x"));
  }
  // A file shorter than the block: the read that reaches its end tells its
  // size, and later reads and seeks from its end go by it.
  plat.WriteFile("IN/SMALL.BIN", bytes.substr(0, 100));
  auto small = plat.Open("C:\\IN\\SMALL.BIN", "rb");
  ASSERT_TRUE(small);
  std::string buf(200, '?');
  EXPECT_EQ(100U, small->Read(buf.data(), 200));
  EXPECT_EQ(0U, small->Read(buf.data(), 10));
  EXPECT_TRUE(small->Seek(-10, Whence::End));
  EXPECT_EQ(10U, small->Read(buf.data(), 200));
  EXPECT_EQ(bytes.substr(90, 10), buf.substr(0, 10));
  EXPECT_FALSE(small->Seek(-101, Whence::End));
  // A read past the end of a file longer than the block tells nothing of
  // its size: a seek from the end still goes by the file's own.
  auto big = plat.Open("C:\\IN\\BIG.BIN", "rb");
  ASSERT_TRUE(big);
  EXPECT_EQ(10U, big->Read(buf.data(), 10));
  EXPECT_TRUE(big->Seek(5000, Whence::Set));
  EXPECT_EQ(0U, big->Read(buf.data(), 10));
  EXPECT_TRUE(big->Seek(-22, Whence::End));
  EXPECT_EQ(1278, big->Tell());
  EXPECT_EQ(22U, big->Read(buf.data(), 200));
  EXPECT_EQ(bytes.substr(1278), buf.substr(0, 22));
}

}  // namespace
}  // namespace vorlanx
