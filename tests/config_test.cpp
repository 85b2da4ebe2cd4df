// The configuration file reader and the built-in configuration.
#include "config/config.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/batch_compare.h"
#include "tests/test_platform.h"

namespace vorlanx {
namespace {

using test::Box;
using test::Visible;
using namespace std::string_literals;

// Every setting, one a line, texts with their control bytes visible, so that
// a difference shows as one line of the comparison.
std::string Describe(const Settings& s) {
  std::ostringstream out;
  out << "Check4Virus " << s.Check4Virus << "\nVirusProgram " << s.VirusProgram << "\nDeleteFiles "
      << s.DeleteFiles << "\nUseLog " << s.UseLog << "\nEXP_EXE " << s.EXP_EXE << "\nSelection "
      << s.Selection << "\nNormal2Extra " << s.Normal2Extra << "\nStripComment " << s.StripComment
      << "\nAddComment " << s.AddComment << "\nBreakAv " << s.BreakAv << "\nx";
  for (ArchiveKind k : s.x) out << ' ' << k;
  out << "\nScanFile [" << Visible(s.ScanFile) << "]\nScanSwitch [" << Visible(s.ScanSwitch)
      << "]\nConfigFile [" << Visible(s.ConfigFile) << "]\nCommentFile [" << Visible(s.CommentFile)
      << "]\nLogFile [" << Visible(s.LogFile) << "]\n";
  return out.str();
}

// The conversion list holding these codes, then empty entries.
std::array<ArchiveKind, kConversionListSize> List(const std::vector<ArchiveKind>& kinds) {
  std::array<ArchiveKind, kConversionListSize> x{};
  for (std::size_t i = 0; i < kinds.size(); ++i) x[i] = kinds[i];
  return x;
}

class ConfigTest : public ::testing::Test {
 protected:
  // Writes the configuration file and reads it.
  void Read(const std::string& bytes) {
    plat.WriteFile("VORLANX.CFG", bytes);
    GET_OPTIONS("C:\\VORLANX.CFG");
  }

  test::TestPlatform plat;
};

// One configuration file per case, read over the initial settings; every
// setting is compared, so a case also shows what a line leaves alone.
TEST_F(ConfigTest, LinesAndTheSettingsTheyGive) {
  struct Case {
    const char* what;
    std::string file;
    std::function<void(Settings&)> expect;  // changes to the initial settings
  };
  const std::string all_names =
      "CONVERT PKZIP2 PKZIP1 ARJ LHA SQZ HAP ARC6 PAK ZOO DWC ICE LHARC LARC HYPER UC2 RAR LIMIT";
  const Case cases[] = {
      // Values: in front of their separator, upper-cased, trailing blanks
      // removed, leading ones kept.
      {"scan file", "c:\\tbav\\tbscan.exe = scan file\r\n",
       [](Settings& s) { s.ScanFile = "C:\\TBAV\\TBSCAN.EXE"; }},
      {"scan switch keeps its leading blank", " /nomem   = SCAN SWITCH\r\n",
       [](Settings& s) { s.ScanSwitch = " /NOMEM"; }},
      {"comment file", "C:\\COMMENT COMMENT FILE\r\n",
       [](Settings& s) { s.CommentFile = "C:\\COMMENT"; }},
      {"log file", "c:\\vorlanx.log log file location\r\n",
       [](Settings& s) { s.LogFile = "C:\\VORLANX.LOG"; }},
      {"a leading blank empties a blank-separated value", " C:\\COMMENT COMMENT FILE\r\n",
       [](Settings& s) { s.CommentFile = ""; }},
      {"value after its key stores the key", "SCAN FILE = C:\\TBAV\\TBSCAN.EXE\r\n",
       [](Settings& s) { s.ScanFile = "SCAN FILE"; }},
      {"no '=': the whole line, its one-character line break included", "SCAN FILE\r\n",
       [](Settings& s) { s.ScanFile = "SCAN FILE\n"; }},
      {"too long for its field: cut to it",
       std::string(60, 'A') + " = SCAN FILE\r\n" + std::string(45, 'b') + " LOG FILE LOCATION\r\n",
       [](Settings& s) {
         s.ScanFile = std::string(49, 'A');
         s.LogFile = std::string(39, 'B');
       }},
      // The chain of value rows: the first key applies and ends the line.
      {"chain: first key wins", "V = SCAN SWITCH, SCAN FILE\r\n",
       [](Settings& s) { s.ScanFile = "V"; }},
      {"chain: switch before comment file", "V = SCAN SWITCH COMMENT FILE\r\n",
       [](Settings& s) { s.ScanSwitch = "V"; }},
      {"chain ends the line", "C:\\C.TXT COMMENT FILE ARCHIVE ARJ CONVERT ZOO BREAK AV YES\r\n",
       [](Settings& s) { s.CommentFile = "C:\\C.TXT"; }},
      // Scanner families.
      {"F-PROT", "F-PROT FOR VIRUS CHECKING\r\n",
       [](Settings& s) {
         s.VirusProgram = SCANNER_FPROT;
         s.ScanFile = "F-PROT ";
         s.ScanSwitch = "/NOMEM";
       }},
      {"SCAN", "VIRUSCAN\r\n",
       [](Settings& s) {
         s.VirusProgram = SCANNER_SCAN;
         s.ScanFile = "SCAN.EXE ";
         s.ScanSwitch = " /NOMEM";
       }},
      {"scanner without VIRUS", "TBSCAN\r\n", [](Settings&) {}},
      {"two families: the later row", "TBSCAN OR F-PROT VIRUS\r\n",
       [](Settings& s) {
         s.ScanFile = "TBSCAN.EXE ";
         s.ScanSwitch = " ad";
       }},
      {"scanner row before the value on the same line", "C:\\S.EXE = SCAN FILE, F-PROT VIRUS\r\n",
       [](Settings& s) {
         s.VirusProgram = SCANNER_FPROT;
         s.ScanFile = "C:\\S.EXE";
         s.ScanSwitch = "/NOMEM";
       }},
      {"a later scanner line overrides the scan file", "C:\\S.EXE = SCAN FILE\r\nTBSCAN VIRUS\r\n",
       [](Settings& s) {
         s.ScanFile = "TBSCAN.EXE ";
         s.ScanSwitch = " ad";
       }},
      {"FOR VIRUS YES TBSCAN", "FOR VIRUS YES TBSCAN\r\n",
       [](Settings& s) {
         s.Check4Virus = 1;
         s.ScanFile = "TBSCAN.EXE ";
         s.ScanSwitch = " ad";
       }},
      // The semicolon, tested after the scanner and value rows only.
      {"comment: ARCHIVE", "ARCHIVE ARJ ;\r\n", [](Settings&) {}},
      {"comment: TBSCAN still applies", "; TBSCAN VIRUS\r\n",
       [](Settings& s) {
         s.ScanFile = "TBSCAN.EXE ";
         s.ScanSwitch = " ad";
       }},
      {"comment: value still applies", "C:\\X.LOG ; LOG FILE LOCATION\r\n",
       [](Settings& s) { s.LogFile = "C:\\X.LOG"; }},
      // Switches, by substring; all that a line names.
      {"every switch",
       "BREAK AV YES\r\nFOR VIRUS YES\r\nCREATE LOG NO\r\nDELETE FILES NO\r\n"
       "MAKE ZIP YES\r\nEXECUTABLES YES\r\nADD COMMENT YES\r\nSTRIP COMMENT YES\r\n",
       [](Settings& s) {
         s.BreakAv = s.Check4Virus = s.Normal2Extra = s.EXP_EXE = s.AddComment = 1;
         s.StripComment = 1;
         s.UseLog = s.DeleteFiles = 0;
       }},
      {"NO inside NOT", "CREATE LOG: NOT WANTED\r\n", [](Settings& s) { s.UseLog = 0; }},
      {"several switches on a line", "break av, make zip: yes\r\n",
       [](Settings& s) { s.BreakAv = s.Normal2Extra = 1; }},
      {"a switch without its word", "BREAK AV NO\r\nCREATE LOG YES\r\n", [](Settings&) {}},
      // The target: the highest code found wins.
      {"ARJ and PKZIP2", "ARCHIVE ARJ PKZIP2\r\n", [](Settings& s) { s.Selection = ARJ; }},
      {"PKZIP2 and ARJ", "ARCHIVE PKZIP2 ARJ\r\n", [](Settings& s) { s.Selection = ARJ; }},
      {"LHARC", "ARCHIVE LHARC\r\n", [](Settings& s) { s.Selection = LHARC; }},
      {"LHASFX", "ARCHIVE LHASFX\r\n", [](Settings& s) { s.Selection = LHASFX; }},
      {"HA is no target", "ARCHIVE HA\r\n", [](Settings&) {}},
      {"target without ARCHIVE", "TARGET ARJ\r\n", [](Settings&) {}},
      {"the last ARCHIVE line", "ARCHIVE ZOO\r\nARCHIVE ARJ\r\n",
       [](Settings& s) { s.Selection = ARJ; }},
      // The conversion list, appended in list order.
      {"CONVERT LHARC", "CONVERT LHARC\r\n",
       [](Settings& s) {
         s.x = List({LHA, LHARC});
       }},
      {"CONVERT LHASFX", "CONVERT LHASFX\r\n", [](Settings& s) { s.x = List({LHA}); }},
      {"all names: 17 codes, RAR before UC2", all_names + "\r\n",
       [](Settings& s) {
         s.x = List({PKZIP2, PKZIP1, ARJ, LHA, SQZ, HAP, ARC6, PAK, ZOO, DWC, ICE, LHARC, LARC,
                     HYPER, RAR, UC2, LIMIT});
       }},
      {"once per line, again on the next", "CONVERT ARJ, ARJ\r\nCONVERT ZOO ARJ\r\n",
       [](Settings& s) {
         s.x = List({ARJ, ARJ, ZOO});
       }},
      {"everything a line holds, names in the list included",
       "ARCHIVE ARJ, CONVERT ZOO, BREAK AV YES\r\n",
       [](Settings& s) {
         s.Selection = ZOO;
         s.x = List({ARJ, ZOO});
         s.BreakAv = 1;
       }},
      // Bytes as DOS's text mode reads them.
      {"no final line break", "ARCHIVE ARJ", [](Settings& s) { s.Selection = ARJ; }},
      {"Ctrl-Z ends the file", "ARCHIVE ARJ\r\n\x1A\r\nCONVERT ZOO\r\n",
       [](Settings& s) { s.Selection = ARJ; }},
      {"a lone CR is no line break", "; NOTE\rARCHIVE ARJ\r\n", [](Settings&) {}},
      {"LF alone is a line break", "; NOTE\nARCHIVE ARJ\n", [](Settings& s) { s.Selection = ARJ; }},
      {"NUL ends the examined text", "ARCHIVE\0 ARJ\r\nCONVERT ZOO\0 ARJ\r\n"s,
       [](Settings& s) { s.x = List({ZOO}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitRunState();
    Settings want = settings;
    c.expect(want);
    Read(c.file);
    EXPECT_EQ(Describe(want), Describe(settings));
  }
}

// A file that cannot be opened still empties the first 30 entries of the
// list, changes nothing else and shows nothing; an empty file also empties
// it.
TEST_F(ConfigTest, UnreadableOrEmptyFileEmptiesTheList) {
  for (const char* name : {"C:\\MISSING.CFG", "C:\\EMPTY.CFG"}) {
    SCOPED_TRACE(name);
    plat.WriteFile("EMPTY.CFG", "");
    InitRunState();
    for (std::size_t i = 0; i < settings.x.size(); ++i) settings.x[i] = ZOO;
    settings.Selection = ARJ;
    settings.ScanFile = "C:\\TBAV\\TBSCAN.EXE";
    Settings want = settings;
    want.x = List({});
    want.x[kConversionListUsed] = ZOO;

    GET_OPTIONS(name);
    EXPECT_EQ(Describe(want), Describe(settings));
    EXPECT_TRUE(plat.boxes.empty());
  }
}

// A second read cannot undo a switch, keeps what it does not name, and fills
// the list from its first entry again.
TEST_F(ConfigTest, SecondReadKeepsSwitchesAndRefillsTheList) {
  Read("BREAK AV YES\r\nCREATE LOG NO\r\nARCHIVE ARJ\r\nCONVERT ZOO PAK\r\n");
  Read("BREAK AV NO\r\nCREATE LOG YES\r\nCONVERT DWC\r\n");
  EXPECT_EQ(settings.BreakAv, 1);
  EXPECT_EQ(settings.UseLog, 0);
  EXPECT_EQ(settings.Selection, ARJ);
  EXPECT_EQ(settings.x, List({DWC}));
}

// More than 30 codes: the first 30 are kept, and the 31st entry, which takes
// no part, is never written.
TEST_F(ConfigTest, ListStopsAtThirtyEntries) {
  settings.x[kConversionListUsed] = 12345;
  Read(
      "CONVERT PKZIP2 PKZIP1 ARJ LHA SQZ HAP ARC6 PAK ZOO DWC ICE LHARC LARC HYPER UC2 RAR\r\n"
      "CONVERT PKZIP2 PKZIP1 ARJ LHA SQZ HAP ARC6 PAK ZOO DWC ICE LHARC LARC HYPER UC2 RAR\r\n"
      "CONVERT LIMIT\r\n");
  std::array<ArchiveKind, kConversionListSize> want{};
  const ArchiveKind row[] = {PKZIP2, PKZIP1, ARJ, LHA,   SQZ,  HAP,   ARC6, PAK,
                             ZOO,    DWC,    ICE, LHARC, LARC, HYPER, RAR,  UC2};
  for (std::size_t i = 0; i < kConversionListUsed; ++i) want[i] = row[i % 16];
  want[kConversionListUsed] = 12345;
  EXPECT_EQ(settings.x, want);
}

// At most 300 lines are examined, each CR LF counting as one character of
// its piece: 299 lines of 98 characters and their line breaks are 299
// pieces, so the 300th line applies and the 301st does not.
TEST_F(ConfigTest, ThreeHundredLinesWithCrLfAsOneCharacter) {
  std::string file;
  for (int i = 0; i < 299; ++i) file += ";" + std::string(97, '-') + "\r\n";
  file += "ARCHIVE ARJ\r\nCONVERT ZOO\r\n";
  Read(file);
  EXPECT_EQ(settings.Selection, ARJ);
  EXPECT_EQ(settings.x, List({}));
}

// A line longer than 99 characters is read in pieces of 99, each examined
// and counted as a line of its own.
TEST_F(ConfigTest, LongLinesAreReadInPiecesOf99) {
  struct Case {
    const char* what;
    std::string file;
    ArchiveKind selection;
  };
  const std::string pad95(95, '-');
  const std::string pad99 = ";" + std::string(98, '-');
  std::string three_hundred_pieces;
  for (int i = 0; i < 150; ++i) three_hundred_pieces += std::string(150, '-') + "\r\n";
  const Case cases[] = {
      {"a key cut by the piece boundary is in neither piece", pad95 + "ARCHIVE ARJ\r\n", NO_TARGET},
      {"the second piece is a line of its own, without the first's ';'",
       pad99 + "ARCHIVE ARJ" + std::string(40, '-') + "\r\n", ARJ},
      {"a 150-character line is two of the 300", three_hundred_pieces + "ARCHIVE ARJ\r\n",
       NO_TARGET},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitRunState();
    Read(c.file);
    EXPECT_EQ(settings.Selection, c.selection);
  }
  // The second piece ends with the line, its line break included: here it
  // is stored whole as a value without '='.
  InitRunState();
  Read(std::string(99, '-') + "SCAN SWITCH" + std::string(20, '.') + "\r\n");
  EXPECT_EQ(settings.ScanSwitch, "SCAN SWITCH" + std::string(20, '.') + "\n");
}

// The configuration file's path may be a host path.
TEST_F(ConfigTest, HostPath) {
  plat.WriteFile("ETC/VORLANX.CFG", "ARCHIVE ARJ\r\n");
  plat.FileSystem().AllowHostPath(plat.Host("ETC/VORLANX.CFG"));  // as the start-up search does
  GET_OPTIONS(plat.Host("ETC/VORLANX.CFG"));
  EXPECT_EQ(settings.Selection, ARJ);
}

// The note, and the built-in configuration over the initial settings: every
// kind on the list, the entries after them kept.
TEST_F(ConfigTest, Defaults) {
  settings.x[25] = ZOO;
  Settings want = settings;
  for (int i = 0; i < kKindCount; ++i) want.x[i] = static_cast<ArchiveKind>(PKZIP2 + i);
  want.Selection = PKZIP2;
  want.ConfigFile = "C:\\VORLANX.CFG";
  want.CommentFile = "C:\\COMMENT";
  want.LogFile = "C:\\VORLANX.LOG";
  want.ScanFile = "C:\\TBAV\\TBSCAN.EXE";
  want.ScanSwitch = " ";

  UseDefaults();
  EXPECT_EQ(Describe(want), Describe(settings));
  EXPECT_EQ(plat.boxes, (std::vector<Box>{{0,
                                           "Could not find VORLANX.CFG in your path\n" +
                                               std::string(15, ' ') + "Will use defaults",
                                           "Note", MB_OK}}));
}

}  // namespace
}  // namespace vorlanx
