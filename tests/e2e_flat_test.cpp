// A batch of several archives runs the lines of each block of archives from
// a file of its own, CALLed from the copy of the batch: a failure's jump
// stays within its archive's lines and the batch goes on with the next
// archive, and a failed extraction ends its archive's lines by its mark in
// the archive's own folder, whether the originals are held aside or left in
// place. Real DOSBox with the fakes of tests/data/e2e/fake.asm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_drive.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// The fake packer's record of the new archive C:\IN\<stem>.ARJ.
std::string NewArj(const std::string& stem) {
  return "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*\r\n";
}

// The middle one of three archives fails at its extraction: it goes into
// ERROR and nothing more runs for it; the archives before and after it
// are converted. Columns: the configuration, and whether the scanner runs.
struct MixedCase {
  const char* name;
  const char* config;
  bool scan;
};
static const MixedCase kMixedCases[] = {
    {"held aside, scanned",
     "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n", true},
    {"left in place, no scan", "ARJ ARCHIVE\r\nCONVERT PKZIP2 LHA\r\nNO DELETE FILES\r\n", false},
};

TEST_F(EndToEndTest, FailedExtractionEndsOnlyItsOwnArchive) {
  for (const MixedCase& c : kMixedCases) {
    SCOPED_TRACE(c.name);
    DosDrive drive(dosbox_, nasm_, timeout_);
    drive.Write("VORLANX.CFG", c.config);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    ASSERT_TRUE(drive.Fake("LHA", 1));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("IN/ONE.ZIP", kZip);
    drive.Write("IN/TWO.LZH", test::ReadSample("SAMPLE.LZH"));
    drive.Write("IN/THREE.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.LZH", "IN/THREE.ZIP"});

    // An archive moved into ERROR makes the status 3.
    EXPECT_EQ(3, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("\nmoved-to-error C:\\IN\\TWO.LZH -> C:\\VORLANX\\ERROR\\TWO.LZH\n"))
        << r.out;
    std::vector<std::string> ran = {"PKUNZIP -d -o C:\\IN\\ONE.ZIP"};
    if (c.scan) ran.push_back("TBSCAN ad");
    ran.push_back("ARJ m -a+ -r+ -y+ -jm C:\\IN\\ONE *.*");
    ran.push_back("LHA x /m+ /c+ C:\\IN\\TWO.LZH");
    ran.push_back("PKUNZIP -d -o C:\\IN\\THREE.ZIP");
    if (c.scan) ran.push_back("TBSCAN ad");
    ran.push_back("ARJ m -a+ -r+ -y+ -jm C:\\IN\\THREE *.*");
    EXPECT_EQ(drive.Ran(), ran);
    Tree files = {
        {"IN/ONE.ARJ", NewArj("ONE")},
        {"IN/THREE.ARJ", NewArj("THREE")},
        {"VORLANX/ERROR/TWO.LZH", test::ReadSample("SAMPLE.LZH")},
    };
    if (!c.scan) {
      files["IN/ONE.ZIP"] = kZip;
      files["IN/THREE.ZIP"] = kZip;
    }
    EXPECT_EQ(drive.Files(), WithDirectories(files)) << r.out;
  }
}

// With NO DELETE FILES a failed creation marks itself with the archive's
// holding folder instead of the batch looking for the original in the
// drop's folder: each original goes into ERROR and nothing more runs for
// it, the next archive is still converted, the mark is removed at the
// archive's end, and the end report names each archive by where it went.
// Columns: ARJ's exit code, whether it makes the new archive, and where
// each original is afterwards.
struct KeptCase {
  const char* name;
  int arj;
  bool makes;
  const char* one;  // where C:\IN\ONE.ZIP is afterwards
  const char* end;  // the end report's line for ONE.ZIP
};
static const KeptCase kKeptCases[] = {
    {"creation fails", 1, false, "VORLANX/ERROR/ONE.ZIP",
     "moved-to-error C:\\IN\\ONE.ZIP -> C:\\VORLANX\\ERROR\\ONE.ZIP"},
    {"creation succeeds", 0, true, "IN/ONE.ZIP",
     "converted C:\\IN\\ONE.ZIP -> C:\\IN\\ONE.ARJ (not verified)"},
};

TEST_F(EndToEndTest, FailedCreationWithOriginalsKeptEndsOnlyItsOwnArchive) {
  for (const KeptCase& c : kKeptCases) {
    SCOPED_TRACE(c.name);
    DosDrive drive(dosbox_, nasm_, timeout_);
    drive.Write("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nNO DELETE FILES\r\n");
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0));
    std::vector<std::string> packer;
    if (c.makes) packer = {"MAKE=6", "MAKEEXT='.ARJ'"};
    ASSERT_TRUE(drive.Fake("ARJ", c.arj, 0, packer));
    drive.Write("IN/ONE.ZIP", kZip);
    drive.Write("IN/TWO.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/ONE.ZIP", "IN/TWO.ZIP"});

    EXPECT_EQ(c.arj == 0 ? 0 : 3, r.status) << r.out << r.err;
    EXPECT_EQ(drive.Ran(), (std::vector<std::string>{
                               "PKUNZIP -d -o C:\\IN\\ONE.ZIP",
                               "ARJ m -a+ -r+ -y+ -jm C:\\IN\\ONE *.*",
                               "PKUNZIP -d -o C:\\IN\\TWO.ZIP",
                               "ARJ m -a+ -r+ -y+ -jm C:\\IN\\TWO *.*",
                           }));
    Tree files = {{c.one, kZip}};
    files[c.arj == 0 ? "IN/TWO.ZIP" : "VORLANX/ERROR/TWO.ZIP"] = kZip;
    if (c.makes) {
      files["IN/ONE.ARJ"] = NewArj("ONE");
      files["IN/TWO.ARJ"] = NewArj("TWO");
    }
    if (c.arj != 0) files["IN/"] = "";
    EXPECT_EQ(drive.Files(), WithDirectories(files)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::string("\n") + c.end + "\n")) << r.out;
  }
}

}  // namespace
}  // namespace vorlanx
