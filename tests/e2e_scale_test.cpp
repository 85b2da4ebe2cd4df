// A drop of more archives than one block of the batch's copy holds: the
// copy runs the lines of each block of archives from a file of its own, and
// a failure's jump must find its label in that file whether the archive is
// the first or the last of its block. Real DOSBox with the fakes of
// tests/data/e2e/fake.asm.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/dosbox.h"
#include "tests/e2e_drive.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// 120 archives, two blocks and a part: the LZH ones fail at their
// extraction (the first archive, the last and the first of each block on
// either side of a boundary, one in the middle, the very last), the ZIP
// ones convert. One failed original's name is already taken in ERROR by an
// earlier one, which stays: the new one goes in beside it as A51~1.LZH.
// Every archive runs its own programs and no other's, in order.
TEST_F(EndToEndTest, FailuresAtTheEdgesOfABlockEndOnlyTheirOwnArchive) {
  const unsigned block = kArchivesPerBlock;
  const unsigned count = 2 * block + 20;
  const std::set<unsigned> failing = {1, block, block + 1, 75, 2 * block, 2 * block + 1, count};
  DosDrive drive(dosbox_, nasm_, timeout_);
  drive.Write("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\n");
  ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
  ASSERT_TRUE(drive.Fake("LHA", 1));
  ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
  const std::string earlier = "an earlier failure";
  drive.Write("VORLANX/ERROR/A51.LZH", earlier);

  std::vector<std::string> args = {"--wait"};
  std::vector<std::string> ran;
  Tree files = {{"VORLANX/ERROR/A51.LZH", earlier}};
  // Texts built piece by piece: GCC 12 at -O3 takes a literal joined to a
  // string for an overlapping copy (-Wrestrict).
  const auto text = [](std::initializer_list<std::string_view> pieces) {
    std::string made;
    for (const std::string_view piece : pieces) made.append(piece);
    return made;
  };
  for (unsigned n = 1; n <= count; ++n) {
    const std::string stem = text({"A", std::to_string(n)});
    if (failing.count(n) != 0) {
      drive.Write(text({"IN/", stem, ".LZH"}), test::ReadSample("SAMPLE.LZH"));
      args.push_back(text({"IN/", stem, ".LZH"}));
      ran.push_back(text({"LHA x /m+ /c+ C:\\IN\\", stem, ".LZH"}));
      files[text({"VORLANX/ERROR/", stem, n == 51 ? "~1" : "", ".LZH"})] =
          test::ReadSample("SAMPLE.LZH");
    } else {
      drive.Write(text({"IN/", stem, ".ZIP"}), kZip);
      args.push_back(text({"IN/", stem, ".ZIP"}));
      ran.push_back(text({"PKUNZIP -d -o C:\\IN\\", stem, ".ZIP"}));
      ran.push_back(text({"ARJ m -a+ -r+ -y+ -jm C:\\IN\\", stem, " *.*"}));
      files[text({"IN/", stem, ".ARJ"})] =
          text({"ARJ m -a+ -r+ -y+ -jm C:\\IN\\", stem, " *.*\r\n"});
    }
  }

  const ProgramResult r = drive.Drop(args);

  EXPECT_EQ(3, r.status) << r.out << r.err;
  EXPECT_EQ(drive.Ran(), ran);
  EXPECT_EQ(drive.Files(), WithDirectories(files)) << r.out;
}

}  // namespace
}  // namespace vorlanx
