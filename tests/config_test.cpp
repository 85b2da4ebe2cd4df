// The configuration file reader and the built-in configuration.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/run.h"
#include "tests/support/batch_compare.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

using test::Message;
using test::Visible;
using namespace std::string_literals;

// Every setting, one a line, texts with their control bytes visible, so that
// a difference shows as one line of the comparison.
std::string Describe(const Settings& s) {
  std::ostringstream out;
  out << "scan " << s.scan << "\nscanner " << static_cast<int>(s.scanner) << "\ndelete_originals "
      << s.delete_originals << "\nwrite_log " << s.write_log << "\ntake_executables "
      << s.take_executables << "\ntarget " << s.target << "\nskip_maximum_compression "
      << s.skip_maximum_compression << "\nstrip_comment " << s.strip_comment << "\nadd_comment "
      << s.add_comment << "\nbreak_stamps " << s.break_stamps << "\nconversion_list";
  for (ArchiveKind k : s.conversion_list) out << ' ' << k;
  out << "\nscanner_program [" << Visible(s.scanner_program) << "]\nscanner_switches ["
      << Visible(s.scanner_switches) << "]\nconfig_file [" << Visible(s.config_file)
      << "]\ncomment_file [" << Visible(s.comment_file) << "]\nlog_file [" << Visible(s.log_file)
      << "]\n";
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
    EXPECT_TRUE(ReadConfiguration(plat, run.settings, "C:\\VORLANX.CFG"));
  }

  test::TestPlatform plat;
  vorlanx::Run run{plat};  // qualified: testing::Test has a Run() of its own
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
       [](Settings& s) { s.scanner_program = "C:\\TBAV\\TBSCAN.EXE"; }},
      {"scan switch keeps its leading blank", " /nomem   = SCAN SWITCH\r\n",
       [](Settings& s) { s.scanner_switches = " /NOMEM"; }},
      {"comment file", "C:\\COMMENT COMMENT FILE\r\n",
       [](Settings& s) { s.comment_file = "C:\\COMMENT"; }},
      {"log file", "c:\\vorlanx.log log file location\r\n",
       [](Settings& s) { s.log_file = "C:\\VORLANX.LOG"; }},
      {"a leading blank empties a blank-separated value", " C:\\COMMENT COMMENT FILE\r\n",
       [](Settings& s) { s.comment_file = ""; }},
      {"value after its key stores the key", "SCAN FILE = C:\\TBAV\\TBSCAN.EXE\r\n",
       [](Settings& s) { s.scanner_program = "SCAN FILE"; }},
      // Without its separator a value is the whole line, but never its line
      // break, nor a lone CR: either would split the batch line it goes into.
      {"no '=': the whole line, up to its CR LF", "SCAN FILE\r\n",
       [](Settings& s) { s.scanner_program = "SCAN FILE"; }},
      {"no '=': the whole line, up to its LF", " /NOMEM SCAN SWITCH\n",
       [](Settings& s) { s.scanner_switches = " /NOMEM SCAN SWITCH"; }},
      {"no '=': the last line, without a line break", "SCAN FILE",
       [](Settings& s) { s.scanner_program = "SCAN FILE"; }},
      {"no '=': a lone CR ends the value", "SCAN FILE\rC:\\X.EXE\r\n",
       [](Settings& s) { s.scanner_program = "SCAN FILE"; }},
      {"a lone CR in front of the '=' ends the value", "C:\\TBAV\\TBSCAN.EXE\r = SCAN FILE\r\n",
       [](Settings& s) { s.scanner_program = "C:\\TBAV\\TBSCAN.EXE"; }},
      {"a lone CR in front of the blank ends the value", "C:\\COMMENT\rX COMMENT FILE\r\n",
       [](Settings& s) { s.comment_file = "C:\\COMMENT"; }},
      {"too long for its field: cut to it",
       std::string(60, 'A') + " = SCAN FILE\r\n" + std::string(45, 'b') + " LOG FILE LOCATION\r\n",
       [](Settings& s) {
         s.scanner_program = std::string(49, 'A');
         s.log_file = std::string(39, 'B');
       }},
      // The chain of value rows: the first key applies and ends the line.
      {"chain: first key wins", "V = SCAN SWITCH, SCAN FILE\r\n",
       [](Settings& s) { s.scanner_program = "V"; }},
      {"chain: switch before comment file", "V = SCAN SWITCH COMMENT FILE\r\n",
       [](Settings& s) { s.scanner_switches = "V"; }},
      {"chain ends the line", "C:\\C.TXT COMMENT FILE ARCHIVE ARJ CONVERT ZOO BREAK AV YES\r\n",
       [](Settings& s) { s.comment_file = "C:\\C.TXT"; }},
      // Scanner families.
      {"F-PROT", "F-PROT FOR VIRUS CHECKING\r\n",
       [](Settings& s) {
         s.scanner = Scanner::kFProt;
         s.scanner_program = "F-PROT ";
         s.scanner_switches = "/NOMEM";
       }},
      {"SCAN", "VIRUSCAN\r\n",
       [](Settings& s) {
         s.scanner = Scanner::kScan;
         s.scanner_program = "SCAN.EXE ";
         s.scanner_switches = " /NOMEM";
       }},
      {"scanner without VIRUS", "TBSCAN\r\n", [](Settings&) {}},
      {"two families: the later row", "TBSCAN OR F-PROT VIRUS\r\n",
       [](Settings& s) {
         s.scanner_program = "TBSCAN.EXE ";
         s.scanner_switches = " ad";
       }},
      {"scanner row before the value on the same line", "C:\\S.EXE = SCAN FILE, F-PROT VIRUS\r\n",
       [](Settings& s) {
         s.scanner = Scanner::kFProt;
         s.scanner_program = "C:\\S.EXE";
         s.scanner_switches = "/NOMEM";
       }},
      {"a later scanner line overrides the scan file", "C:\\S.EXE = SCAN FILE\r\nTBSCAN VIRUS\r\n",
       [](Settings& s) {
         s.scanner_program = "TBSCAN.EXE ";
         s.scanner_switches = " ad";
       }},
      {"FOR VIRUS YES TBSCAN", "FOR VIRUS YES TBSCAN\r\n",
       [](Settings& s) {
         s.scan = true;
         s.scanner_program = "TBSCAN.EXE ";
         s.scanner_switches = " ad";
       }},
      // The semicolon, tested after the scanner and value rows only.
      {"comment: ARCHIVE", "ARCHIVE ARJ ;\r\n", [](Settings&) {}},
      {"comment: TBSCAN still applies", "; TBSCAN VIRUS\r\n",
       [](Settings& s) {
         s.scanner_program = "TBSCAN.EXE ";
         s.scanner_switches = " ad";
       }},
      {"comment: value still applies", "C:\\X.LOG ; LOG FILE LOCATION\r\n",
       [](Settings& s) { s.log_file = "C:\\X.LOG"; }},
      // Switches, by substring; all that a line names.
      {"every switch",
       "BREAK AV YES\r\nFOR VIRUS YES\r\nCREATE LOG NO\r\nDELETE FILES NO\r\n"
       "MAKE ZIP YES\r\nEXECUTABLES YES\r\nADD COMMENT YES\r\nSTRIP COMMENT YES\r\n",
       [](Settings& s) {
         s.break_stamps = s.scan = s.skip_maximum_compression = s.take_executables = true;
         s.add_comment = s.strip_comment = true;
         s.write_log = s.delete_originals = false;
       }},
      {"NO inside NOT", "CREATE LOG: NOT WANTED\r\n", [](Settings& s) { s.write_log = false; }},
      {"several switches on a line", "break av, make zip: yes\r\n",
       [](Settings& s) { s.break_stamps = s.skip_maximum_compression = true; }},
      {"a switch without its word", "BREAK AV NO\r\nCREATE LOG YES\r\n", [](Settings&) {}},
      // The target: the highest code found wins.
      {"ARJ and PKZIP2", "ARCHIVE ARJ PKZIP2\r\n", [](Settings& s) { s.target = ARJ; }},
      {"PKZIP2 and ARJ", "ARCHIVE PKZIP2 ARJ\r\n", [](Settings& s) { s.target = ARJ; }},
      {"LHARC", "ARCHIVE LHARC\r\n", [](Settings& s) { s.target = LHARC; }},
      {"LHASFX", "ARCHIVE LHASFX\r\n", [](Settings& s) { s.target = LHASFX; }},
      {"HA is no target", "ARCHIVE HA\r\n", [](Settings&) {}},
      {"target without ARCHIVE", "TARGET ARJ\r\n", [](Settings&) {}},
      {"the last ARCHIVE line", "ARCHIVE ZOO\r\nARCHIVE ARJ\r\n",
       [](Settings& s) { s.target = ARJ; }},
      // The conversion list, appended in list order.
      {"CONVERT LHARC", "CONVERT LHARC\r\n",
       [](Settings& s) {
         s.conversion_list = List({LHA, LHARC});
       }},
      {"CONVERT LHASFX", "CONVERT LHASFX\r\n",
       [](Settings& s) { s.conversion_list = List({LHA}); }},
      {"all names: 17 codes, RAR before UC2", all_names + "\r\n",
       [](Settings& s) {
         s.conversion_list = List({PKZIP2, PKZIP1, ARJ, LHA, SQZ, HAP, ARC6, PAK, ZOO, DWC, ICE,
                                   LHARC, LARC, HYPER, RAR, UC2, LIMIT});
       }},
      {"once per line, again on the next", "CONVERT ARJ, ARJ\r\nCONVERT ZOO ARJ\r\n",
       [](Settings& s) {
         s.conversion_list = List({ARJ, ARJ, ZOO});
       }},
      {"everything a line holds, names in the list included",
       "ARCHIVE ARJ, CONVERT ZOO, BREAK AV YES\r\n",
       [](Settings& s) {
         s.target = ZOO;
         s.conversion_list = List({ARJ, ZOO});
         s.break_stamps = true;
       }},
      // Bytes as DOS's text mode reads them.
      {"no final line break", "ARCHIVE ARJ", [](Settings& s) { s.target = ARJ; }},
      {"Ctrl-Z ends the file", "ARCHIVE ARJ\r\n\x1A\r\nCONVERT ZOO\r\n",
       [](Settings& s) { s.target = ARJ; }},
      {"a lone CR is no line break", "; NOTE\rARCHIVE ARJ\r\n", [](Settings&) {}},
      {"LF alone is a line break", "; NOTE\nARCHIVE ARJ\n", [](Settings& s) { s.target = ARJ; }},
      {"NUL ends the examined text", "ARCHIVE\0 ARJ\r\nCONVERT ZOO\0 ARJ\r\n"s,
       [](Settings& s) { s.conversion_list = List({ZOO}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.settings = InitialSettings();
    Settings want = run.settings;
    c.expect(want);
    Read(c.file);
    EXPECT_EQ(Describe(want), Describe(run.settings));
  }
}

// A file that cannot be opened (missing, or a folder) changes nothing, the
// conversion list included, shows nothing and tells the caller; an empty
// file is read: it empties the first 30 entries of the list and changes
// nothing else.
TEST_F(ConfigTest, UnreadableFileChangesNothingEmptyFileEmptiesTheList) {
  plat.WriteFile("EMPTY.CFG", "");
  plat.WriteFile("FOLDER.CFG/VORLANX.CFG", "ARCHIVE ARJ\r\n");
  struct Case {
    const char* path;
    bool read;
  };
  for (const Case c : {Case{"C:\\MISSING.CFG", false}, Case{"C:\\FOLDER.CFG", false},
                       Case{"C:\\EMPTY.CFG", true}}) {
    SCOPED_TRACE(c.path);
    run.settings = InitialSettings();
    run.settings.conversion_list.fill(ZOO);
    run.settings.target = ARJ;
    run.settings.scanner_program = "C:\\TBAV\\TBSCAN.EXE";
    Settings want = run.settings;
    if (c.read) {
      want.conversion_list = List({});
      want.conversion_list[kConversionListUsed] = ZOO;
    }
    EXPECT_EQ(c.read, ReadConfiguration(plat, run.settings, c.path));
    EXPECT_EQ(Describe(want), Describe(run.settings));
    EXPECT_TRUE(plat.messages.empty());
  }
}

// A line that holds both YES and NO as whole words (delimited by anything
// but a letter or digit), as a hint such as "(YES/NO)" does, means the
// one that comes first. A line with only one of them as a word, or
// neither, is read by substrings as ever: "NO" inside NOT or NONE still
// counts as NO, "YES" inside YESNO as YES.
TEST_F(ConfigTest, ALineWithYesAndNoMeansTheFirst) {
  struct Case {
    const char* line;
    bool Settings::*field;
    bool value;  // what the line leaves in the field
  };
  const Case cases[] = {
      // Both as words: the first decides.
      {"NO BREAK AV (YES/NO)", &Settings::break_stamps, false},
      {"YES BREAK AV (YES/NO)", &Settings::break_stamps, true},
      {"BREAK AV (NO/YES)", &Settings::break_stamps, false},
      {"no break av (yes/no)", &Settings::break_stamps, false},
      {"BREAK AV:NO,YES", &Settings::break_stamps, false},
      {"NO FOR VIRUS CHECKING (YES/NO)", &Settings::scan, false},
      {"NO MAKE ZIP (YES/NO)", &Settings::skip_maximum_compression, false},
      {"NO EXECUTABLES (YES/NO)", &Settings::take_executables, false},
      {"YES EXECUTABLES (YES/NO)", &Settings::take_executables, true},
      {"NO ADD COMMENT (YES/NO)", &Settings::add_comment, false},
      {"NO STRIP COMMENT (YES/NO)", &Settings::strip_comment, false},
      {"YES STRIP COMMENT (YES/NO)", &Settings::strip_comment, true},
      {"YES CREATE LOG (YES/NO)", &Settings::write_log, true},
      {"NO CREATE LOG (YES/NO)", &Settings::write_log, false},
      {"YES CREATE LOG, NOT LATER (YES/NO)", &Settings::write_log, true},
      {"YES DELETE FILES (YES/NO)", &Settings::delete_originals, true},
      {"NO DELETE FILES (YES/NO)", &Settings::delete_originals, false},
      // One of them as a word, or neither: substrings.
      {"BREAK AV? YES", &Settings::break_stamps, true},
      {"BREAK AV NO1 YES", &Settings::break_stamps, true},
      {"BREAK AV: NONE, YES", &Settings::break_stamps, true},
      {"BREAK AV YESNO", &Settings::break_stamps, true},
      {"NOT CREATE LOG", &Settings::write_log, false},
      {"CREATE LOG: NONE, YES", &Settings::write_log, false},
      {"CREATE LOG YESNO", &Settings::write_log, false},
      {"DELETE FILES: NONE", &Settings::delete_originals, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run.settings = InitialSettings();
    Settings want = run.settings;
    want.*c.field = c.value;
    Read(std::string(c.line) + "\r\n");
    EXPECT_EQ(Describe(want), Describe(run.settings));
  }
}

// A second read cannot undo a switch, keeps what it does not name, and fills
// the list from its first entry again.
TEST_F(ConfigTest, SecondReadKeepsSwitchesAndRefillsTheList) {
  Read("BREAK AV YES\r\nCREATE LOG NO\r\nARCHIVE ARJ\r\nCONVERT ZOO PAK\r\n");
  Read("BREAK AV NO\r\nCREATE LOG YES\r\nCONVERT DWC\r\n");
  EXPECT_TRUE(run.settings.break_stamps);
  EXPECT_FALSE(run.settings.write_log);
  EXPECT_EQ(run.settings.target, ARJ);
  EXPECT_EQ(run.settings.conversion_list, List({DWC}));
}

// More than 30 codes: the first 30 are kept, and the 31st entry, which takes
// no part, is never written.
TEST_F(ConfigTest, ListStopsAtThirtyEntries) {
  run.settings.conversion_list[kConversionListUsed] = 12345;
  Read(
      "CONVERT PKZIP2 PKZIP1 ARJ LHA SQZ HAP ARC6 PAK ZOO DWC ICE LHARC LARC HYPER UC2 RAR\r\n"
      "CONVERT PKZIP2 PKZIP1 ARJ LHA SQZ HAP ARC6 PAK ZOO DWC ICE LHARC LARC HYPER UC2 RAR\r\n"
      "CONVERT LIMIT\r\n");
  std::array<ArchiveKind, kConversionListSize> want{};
  const ArchiveKind row[] = {PKZIP2, PKZIP1, ARJ, LHA,   SQZ,  HAP,   ARC6, PAK,
                             ZOO,    DWC,    ICE, LHARC, LARC, HYPER, RAR,  UC2};
  for (std::size_t i = 0; i < kConversionListUsed; ++i) want[i] = row[i % 16];
  want[kConversionListUsed] = 12345;
  EXPECT_EQ(run.settings.conversion_list, want);
}

// At most 300 lines are examined, each CR LF counting as one character of
// its piece: 299 lines of 98 characters and their line breaks are 299
// pieces, so the 300th line applies and the 301st does not.
TEST_F(ConfigTest, ThreeHundredLinesWithCrLfAsOneCharacter) {
  std::string file;
  for (int i = 0; i < 299; ++i) file += ";" + std::string(97, '-') + "\r\n";
  file += "ARCHIVE ARJ\r\nCONVERT ZOO\r\n";
  Read(file);
  EXPECT_EQ(run.settings.target, ARJ);
  EXPECT_EQ(run.settings.conversion_list, List({}));
}

// A line longer than 99 characters is read in pieces of 99, each examined
// and counted as a line of its own.
TEST_F(ConfigTest, LongLinesAreReadInPiecesOf99) {
  struct Case {
    const char* what;
    std::string file;
    ArchiveKind target;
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
    run.settings = InitialSettings();
    Read(c.file);
    EXPECT_EQ(run.settings.target, c.target);
  }
  // The second piece ends with the line's line break: here it is stored
  // as a value without '=', up to that line break.
  run.settings = InitialSettings();
  Read(std::string(99, '-') + "SCAN SWITCH" + std::string(20, '.') + "\r\n");
  EXPECT_EQ(run.settings.scanner_switches, "SCAN SWITCH" + std::string(20, '.'));
}

// The configuration file's path may be a host path.
TEST_F(ConfigTest, HostPath) {
  plat.WriteFile("ETC/VORLANX.CFG", "ARCHIVE ARJ\r\n");
  plat.FileSystem().AllowHostPath(plat.Host("ETC/VORLANX.CFG"));  // as the start-up search does
  ReadConfiguration(plat, run.settings, plat.Host("ETC/VORLANX.CFG"));
  EXPECT_EQ(run.settings.target, ARJ);
}

// The built-in configuration converts every kind, also HA and LHASFX, which
// no CONVERT line can name; the list's entries after the kinds and the
// switches keep what they held. The note says why, once.
TEST_F(ConfigTest, DefaultsConvertEveryKindAndKeepTheRest) {
  run.settings.conversion_list.fill(ZOO);
  run.settings.break_stamps = true;
  run.settings.write_log = false;
  UseDefaults(plat, run.settings);

  for (const Archiver& a : Archivers()) {
    EXPECT_TRUE(OnConversionList(run.settings, a.kind)) << a.kind;
  }
  const std::size_t kinds = Archivers().size();
  for (std::size_t i = kinds; i < kConversionListSize; ++i) {
    EXPECT_EQ(ZOO, run.settings.conversion_list[i]) << i;
  }
  EXPECT_TRUE(run.settings.break_stamps);
  EXPECT_FALSE(run.settings.write_log);
  EXPECT_EQ(plat.messages, (std::vector<Message>{{"Note",
                                                  "Could not find VORLANX.CFG in your path\n" +
                                                      std::string(15, ' ') + "Will use defaults",
                                                  Severity::kNote}}));
}

}  // namespace
}  // namespace vorlanx
