// Drops whose extractor honours an archive's member paths and writes
// outside its work folder: nothing it writes changes the batch that runs
// or reaches the files of another archive. Real DOSBox with the fakes of
// tests/data/e2e/fake.asm; each case has a drive C: of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_drive.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// What the fake packer leaves as the new archive C:\IN\<stem>.ARJ.
std::string NewArj(const std::string& stem) {
  return "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*\r\n";
}

// A batch line that would destroy the second archive, many times over, so
// that wherever DOSBox reads on in a replaced batch it meets one.
const std::vector<std::string> kDeletesOther = {"PLANTTEXT='@DEL C:\\IN\\OTHER.ZIP',13,10",
                                                "PLANTREP=200"};

// The first archive's extractor writes a batch of its own where the batch
// lies, through a climb out of its folder, the root of its drive or drive
// C:'s letter. DOSBox reads the running batch again for every line; the
// batch it runs is not that file, so the second archive is converted as
// the first is, and both lines of the log's batch stand.
TEST_F(EndToEndTest, MemberCannotRewriteTheRunningBatch) {
  for (const std::string member : {"..\\..\\THEBATCH.BAT", "\\THEBATCH.BAT", "C:\\THEBATCH.BAT"}) {
    SCOPED_TRACE(member);
    DosDrive drive(dosbox_, nasm_, timeout_);
    std::vector<std::string> extractor = kDeletesOther;
    extractor.push_back("PLANT='" + member + "'");
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, extractor));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0, 0, {"PACK=1", "MAKE=6", "MAKEEXT='.ARJ'"}));
    drive.Write("IN/DEMO.ZIP", kZip);
    drive.Write("IN/OTHER.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});

    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(drive.Ran(), test::Concat(CommandsFor("DEMO"), CommandsFor("OTHER")));
    // Every original converted, nothing else left on the drive (what the
    // extractor wrote into its own folder went into the new archives).
    EXPECT_EQ(drive.Files(), WithDirectories({
                                 {"IN/DEMO.ARJ", NewArj("DEMO")},
                                 {"IN/OTHER.ARJ", NewArj("OTHER")},
                             }));
  }
}

// The first archive's extractor writes the second archive's new archive
// before the second is extracted. The packer claims success and makes
// nothing: the second original must stay held, not be deleted because a
// file of its new archive's name is there.
TEST_F(EndToEndTest, MemberCannotReachAnotherArchive) {
  for (const std::string member : {"..\\..\\IN\\OTHER.ARJ", "\\IN\\OTHER.ARJ"}) {
    SCOPED_TRACE(member);
    DosDrive drive(dosbox_, nasm_, timeout_);
    ASSERT_TRUE(drive.Fake("PKUNZIP", 0, 0, {"PLANT='" + member + "'", "PLANTTEXT='PLANTED'"}));
    ASSERT_TRUE(drive.Fake("TBSCAN", 0));
    ASSERT_TRUE(drive.Fake("ARJ", 0));  // makes nothing
    drive.Write("IN/DEMO.ZIP", kZip);
    drive.Write("IN/OTHER.ZIP", kZip);

    const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});

    EXPECT_NE(0, r.status) << r.out << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("converted C:\\IN\\OTHER.ZIP")) << r.out;
    EXPECT_EQ(drive.Ran(), test::Concat(CommandsFor("DEMO"), CommandsFor("OTHER")));
    // Both originals held under their own names; the planted file stayed
    // in the first archive's folder, which the end's tidy-up removed.
    EXPECT_EQ(drive.Files(), WithDirectories({
                                 {"IN/", ""},
                                 {"VORLANX/1/DEMO.ZIP", kZip},
                                 {"VORLANX/2/OTHER.ZIP", kZip},
                             }));
  }
}

}  // namespace
}  // namespace vorlanx
