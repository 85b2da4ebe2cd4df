// Names on the drive that DOSBox resolves otherwise than the host: the
// short names it makes for long host names, twins that differ only in
// case, its own devices, and names left in the work folders. Each drop
// runs its batch in real DOSBox with the fakes of tests/e2e_drive.h, and
// the whole drive is checked afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_drive.h"

namespace vorlanx {
namespace {

using namespace e2e;  // the shared drive, fakes and fixture

// What the converting packer writes into C:\<folder>\<stem>.ARJ.
std::string NewArjIn(const std::string& folder, const std::string& stem) {
  return "ARJ m -a+ -r+ -y+ -jm C:\\" + folder + "\\" + stem + " *.*\r\n";
}

// DOSBox shows a host name that is no DOS name under a short name of its
// own (LONGNAME-notes.arj is LONGNA~1.ARJ, LONGNAME1.ZIP is LONGNA~1.ZIP):
// a dropped file whose new archive, or which itself, may be such a name of
// another file is refused with the file named, and the other file is left
// alone; the rest of the drop is converted.
TEST_F(EndToEndTest, ShortNamesOfOtherFilesAreRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("IN/LONGNA~1.ZIP", kZip);
  drive.Write("IN/LONGNAME-notes.arj", "the user's notes");
  drive.Write("IN2/LONGNA~1.ZIP", kZip);
  drive.Write("IN2/LONGNAME1.ZIP", "never dropped");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r =
      drive.Drop({"--wait", "IN/LONGNA~1.ZIP", "IN2/LONGNA~1.ZIP", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("ERROR: Could not convert C:\\IN\\LONGNA~1.ZIP: its new archive "
                       "C:\\IN\\LONGNA~1.ARJ: \"LONGNA~1.ARJ\" may be the short name DOSBox "
                       "gives \"LONGNAME-notes.arj\" of the same folder"))
      << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("ERROR: Could not use IN2/LONGNA~1.ZIP: \"LONGNA~1.ZIP\" may be the short "
                       "name DOSBox gives \"LONGNAME1.ZIP\" of the same folder"))
      << r.err;
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/LONGNA~1.ZIP", kZip},
                                            {"IN/LONGNAME-notes.arj", "the user's notes"},
                                            {"IN2/LONGNA~1.ZIP", kZip},
                                            {"IN2/LONGNAME1.ZIP", "never dropped"},
                                            {"IN/DEMO.ARJ", NewArjIn("IN", "DEMO")}}));
}

// A program whose name has a twin that differs only in case (an empty
// Pkunzip.exe beside the extractor) may be the one DOSBox runs, whatever
// the preflight looked at: the batch is not started, and the message says
// why.
TEST_F(EndToEndTest, ProgramWithACaseTwinStartsNothing) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("ARC/Pkunzip.exe", "");
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP"});

  EXPECT_EQ(1, r.status) << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("C:\\ARC\\PKUNZIP.EXE may not be the file DOS runs: \"PKUNZIP.EXE\" has a "
                       "twin that differs only in case"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(drive.Host("RAN.TXT"))) << drive.Read("RAN.TXT");
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/DEMO.ZIP", kZip}}));
}

// DOSBox opens its own devices (expanded memory's EMMXXXX0, the CD-ROM
// extension's MSCD001) for a file of their name, whatever the extension:
// such files are refused like CON and left alone, the rest converted.
TEST_F(EndToEndTest, DosBoxDevicesAreRefused) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("IN/EMMXXXX0.ZIP", kZip);
  drive.Write("IN/MSCD001.ZIP", kZip);
  drive.Write("IN/DEMO.ZIP", kZip);

  const ProgramResult r =
      drive.Drop({"--wait", "IN/EMMXXXX0.ZIP", "IN/MSCD001.ZIP", "IN/DEMO.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  for (const std::string name : {"EMMXXXX0.ZIP", "MSCD001.ZIP"}) {
    EXPECT_NE(std::string::npos,
              r.err.find("ERROR: Could not use IN/" + name + ": \"" + name +
                         "\" names a DOS device, which DOS would open instead of the file\n"))
        << r.err;
  }
  EXPECT_EQ(drive.Ran(), CommandsFor("DEMO"));
  EXPECT_EQ(drive.Files(), WithDirectories({{"IN/EMMXXXX0.ZIP", kZip},
                                            {"IN/MSCD001.ZIP", kZip},
                                            {"IN/DEMO.ARJ", NewArjIn("IN", "DEMO")}}));
}

// A file an extractor left where an archive's work folder belongs
// (C:\QUIBTMP\1) costs that folder's number only: both archives of the
// next drop are converted, without a message, and the file stays.
TEST_F(EndToEndTest, StrayFileInAWorkFolderCostsItsNumberOnly) {
  DosDrive drive(dosbox_, nasm_, timeout_);
  ASSERT_TRUE(ConvertingFakes(drive));
  drive.Write("QUIBTMP/1", "left by an extractor");
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);

  const ProgramResult r = drive.Drop({"--wait", "IN/DEMO.ZIP", "IN/OTHER.ZIP"});

  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("work folder")) << r.err;
  std::vector<std::string> ran = CommandsFor("DEMO");
  for (const std::string& line : CommandsFor("OTHER")) ran.push_back(line);
  EXPECT_EQ(drive.Ran(), ran);
  EXPECT_NE(std::string::npos,
            r.out.find("converted C:\\IN\\DEMO.ZIP -> C:\\IN\\DEMO.ARJ (not verified)"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("converted C:\\IN\\OTHER.ZIP -> C:\\IN\\OTHER.ARJ (not verified)"))
      << r.out;
  EXPECT_EQ(drive.Files(), WithDirectories({{"QUIBTMP/1", "left by an extractor"},
                                            {"IN/DEMO.ARJ", NewArjIn("IN", "DEMO")},
                                            {"IN/OTHER.ARJ", NewArjIn("IN", "OTHER")}}));
}

}  // namespace
}  // namespace vorlanx
