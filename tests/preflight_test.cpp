// The preflight: which program a batch line names, where DOS finds it, and
// which programs of a whole batch cannot be found.
#include "host/preflight.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>

#include "platform/text.h"
#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

// A probe over a fixed set of DOS paths, matched ignoring case as DOS
// does; the files in `unrunnable` are there but DOS cannot run them, for
// the reason given.
DosFileProbe FilesAt(const std::set<std::string>& files,
                     const std::map<std::string, std::string>& unrunnable = {}) {
  std::map<std::string, std::string> upper;
  for (const std::string& f : files) upper[UpperCase(f)] = "";
  for (const auto& [f, why] : unrunnable) upper[UpperCase(f)] = why;
  return [upper](const std::string& dos) {
    const auto found = upper.find(UpperCase(dos));
    return found == upper.end() ? DosFile{false, {}} : DosFile{true, found->second};
  };
}

// The missing programs as "NAME" or, for one that is there but cannot run,
// "NAME: why".
std::vector<std::string> Described(const std::vector<MissingProgram>& missing) {
  std::vector<std::string> out;
  for (const MissingProgram& m : missing)
    out.push_back(m.why.empty() ? m.name : m.name + ": " + m.why);
  return out;
}

TEST(NamedProgramTest, FirstWordOfEveryKindOfLine) {
  struct Case {
    const char* line;
    const char* program;
  };
  const Case cases[] = {
      // The batch writer's own lines.
      {"MD \\VORLANX", ""},
      {"CD \\QUIBTMP", ""},
      {"PKUNZIP.EXE -d -o C:\\IN\\DEMO  ", "PKUNZIP.EXE"},
      {"@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR", "MOVE"},
      {"@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS\r", "MOVE"},
      {"@DEL C:\\IN\\DEMO.ZIP  ", ""},
      {"DEL C:\\IN\\DEMO.LZH  ", ""},
      {"C:\\TBAV\\TBSCAN.EXE  ad \r", "C:\\TBAV\\TBSCAN.EXE"},
      {"ZOO.EXE x.// C:\\IN\\DEMO *", "ZOO.EXE"},
      {"@PKZIP -z C:\\IN\\DEMO < C:\\COMMENT  ", "PKZIP"},
      {"@ARJ.EXE c C:\\IN\\DEMO -zNUL", "ARJ.EXE"},
      {"MD \\QUIBTMP\\1", ""},
      // ... and with the full paths the programs were found at.
      {"C:\\ARC\\PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ", "C:\\ARC\\PKUNZIP.EXE"},
      {"@IF ERRORLEVEL == 1 Y:\\MOVE.COM C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR", "Y:\\MOVE.COM"},
      {"@Y:\\MOVE.COM C:\\IN\\DEMO.ZIP \\VORLANX\\1", "Y:\\MOVE.COM"},
      {"@IF EXIST \\VORLANX\\NOCOMENT.TXT C:\\ARC\\PKZIP.EXE -z C:\\IN\\DEMO < "
       "\\VORLANX\\NOCOMENT.TXT",
       "C:\\ARC\\PKZIP.EXE"},
      {"@IF EXIST C:\\COMMENT C:\\ARC\\ARJ.EXE c C:\\IN\\DEMO -zC:\\COMMENT", "C:\\ARC\\ARJ.EXE"},
      {"@IF NOT EXIST C:\\IN\\DEMO.ZIP GOTO V1", ""},
      {"@MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\1", "MOVE"},
      {"@IF EXIST \\VORLANX\\1\\DEMO.ZIP DEL \\VORLANX\\1\\DEMO.ZIP", ""},
      {":V1", ""},
      {"RD \\QUIBTMP\\1", ""},
      // Blanks, tabs and "@" in front; a switch or '=' right after the name.
      {" \t@ \tLHA.EXE x", "LHA.EXE"},
      {"SCAN/NOMEM", "SCAN"},
      {"UC=x", "UC"},
      // Redirections anywhere, a pipe ending the command.
      {"> NUL HAP.EXE e", "HAP.EXE"},
      {"<C:\\IN.TXT ICE e", "ICE"},
      {"LARC e | MORE", "LARC"},
      // The other forms of IF carry a command too.
      {"IF ERRORLEVEL==1 ARC.EXE xo", "ARC.EXE"},
      {"IF NOT ERRORLEVEL 1 DWC", "DWC"},
      {"IF EXIST C:\\X.ZIP PAK.EXE E", "PAK.EXE"},
      {"IF %1==A HYPER.EXE", "HYPER.EXE"},
      {"IF ERRORLEVEL 1", ""},
      {"CALL C:\\BIN\\SETUP.BAT x", "C:\\BIN\\SETUP.BAT"},
      {"LH SQZ.EXE", "SQZ.EXE"},
      // No program: empty, label, drive change, the interpreter's own
      // commands, also run together with their argument.
      {"", ""},
      {"   \r", ""},
      {"@", ""},
      {":AGAIN", ""},
      {"C:", ""},
      {"CD\\QUIBTMP", ""},
      {"ECHO.", ""},
      {"echo Moving", ""},
      {"rem LHA.EXE", ""},
      {"goto V1", ""},
      {"Del C:\\IN\\DEMO.ZIP", ""},
      {"MD X | C:\\ARC\\LHA.EXE", ""},  // cut at the pipe
      // A program whose name begins as one of the interpreter's commands,
      // or is one with a path or a digit: DOS runs the file.
      {"MD2.EXE x", "MD2.EXE"},
      {"RDX x", "RDX"},
      {"IF2 x", "IF2"},
      {"C:\\ARC\\CD.EXE x", "C:\\ARC\\CD.EXE"},
      {"@IF NOT EXIST X CALL Y:\\MOVE.COM a b", "Y:\\MOVE.COM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamedProgram(c.line), c.program) << '"' << c.line << '"';
  }
}

TEST(FindProgramTest, LooksUpLikeDos) {
  const DosFileProbe probe = FilesAt({
      "Y:\\MOVE.COM",
      "C:\\ARC\\PKUNZIP.EXE",
      "C:\\ARC2\\PKUNZIP.EXE",
      "C:\\ARC\\UC.EXE",
      "C:\\ARC\\UC.BAT",
      "C:\\ARC2\\UC.COM",
      "C:\\ARC\\LIMIT",
      "C:\\ARC\\README.TXT",
      "C:\\TBAV\\TBSCAN.EXE",
      "C:\\QUIBTMP\\HAP.EXE",
  });
  const std::string path = RunPath("C:\\ARC; C:\\ARC2\\ ;;");
  const DosLocation work{'C', {"QUIBTMP"}};
  struct Case {
    const char* program;
    const char* found;
  };
  const Case cases[] = {
      {"MOVE", "Y:\\MOVE.COM"},
      {"pkunzip.exe", "C:\\ARC\\pkunzip.exe"},  // first directory of the path wins
      {"UC", "C:\\ARC\\UC.EXE"},                // .COM, .EXE, .BAT in each directory
      {"LIMIT", ""},                            // DOS runs no file without extension
      {"README.TXT", ""},                       // nor one with another extension
      {"HAP.EXE", ""},                          // the current directory is not searched
      {"C:\\TBAV\\TBSCAN.EXE", "C:\\TBAV\\TBSCAN.EXE"},
      {"\\TBAV\\TBSCAN", "C:\\TBAV\\TBSCAN.EXE"},
      {"C:\\TBAV\\PKUNZIP.EXE", ""},  // a path is not looked for on the path
      {"..\\ARC\\.\\UC.BAT", "C:\\ARC\\UC.BAT"},
      {"D:\\ARC\\UC.EXE", ""},
  };
  for (const Case& c : cases) {
    const FoundProgram found = FindProgram(c.program, path, work, probe);
    EXPECT_EQ(found.path, c.found) << c.program;
    EXPECT_EQ(found.unrunnable, "") << c.program;
  }
}

// DOS runs the first file it finds for a name, whether it can run or not:
// a broken one is not passed over for a good one further on, and it comes
// back with its reason.
TEST(FindProgramTest, TheFirstFileFoundCountsEvenWhenItCannotRun) {
  const DosFileProbe probe =
      FilesAt({"C:\\ARC2\\PKUNZIP.EXE", "C:\\ARC\\UC.EXE"},
              {{"C:\\ARC\\PKUNZIP.EXE", "empty"}, {"C:\\ARC\\UC.COM", "big"}});
  const std::string path = RunPath("C:\\ARC;C:\\ARC2");
  const DosLocation root{'C', {}};
  struct Case {
    const char* program;
    const char* path;
    const char* unrunnable;
  };
  const Case cases[] = {
      {"PKUNZIP.EXE", "C:\\ARC\\PKUNZIP.EXE", "empty"},
      {"UC", "C:\\ARC\\UC.COM", "big"},  // .COM before .EXE in the same directory
      {"C:\\ARC2\\PKUNZIP.EXE", "C:\\ARC2\\PKUNZIP.EXE", ""},
  };
  for (const Case& c : cases) {
    const FoundProgram found = FindProgram(c.program, path, root, probe);
    EXPECT_EQ(found.path, c.path) << c.program;
    EXPECT_EQ(found.unrunnable, c.unrunnable) << c.program;
  }
}

TEST(MissingProgramsTest, NamesEachMissingProgramOnceInOrder) {
  const std::string batch = test::DosLines({
      "MD \\VORLANX",
      "MD \\VORLANX\\ERROR",
      "MD \\VORLANX\\VIRUS",
      "MD \\QUIBTMP",
      "CD \\QUIBTMP",
      "PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "C:\\TBAV\\TBSCAN.EXE  ad ",
      "@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
      "@DEL C:\\IN\\DEMO.ZIP  ",
      "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "@IF EXIST C:\\COMMENT arj.exe c C:\\IN\\DEMO -zC:\\COMMENT",
      "..\\ARC\\LHA.EXE x",  // relative to \QUIBTMP, where the CD line went
      "PKUNZIP.EXE -d -o C:\\IN\\OTHER.ZIP  ",
  });
  const std::string path = RunPath("C:\\ARC");
  EXPECT_EQ(
      Described(MissingPrograms(batch, path,
                                FilesAt({"Y:\\MOVE.COM", "C:\\ARC\\PKUNZIP.EXE", "C:\\ARC\\ARJ.EXE",
                                         "C:\\TBAV\\TBSCAN.EXE", "C:\\ARC\\LHA.EXE"}))),
      std::vector<std::string>{});
  EXPECT_EQ(
      Described(MissingPrograms(batch, path, FilesAt({"C:\\ARC\\PKUNZIP.EXE"}))),
      (std::vector<std::string>{"MOVE", "C:\\TBAV\\TBSCAN.EXE", "ARJ.EXE", "..\\ARC\\LHA.EXE"}));
  // The header alone names nothing.
  EXPECT_EQ(Described(MissingPrograms(test::DosLines(test::BatchHeaderLines()), path, FilesAt({}))),
            std::vector<std::string>{});
}

// A program that is there but cannot run counts as missing, with its
// reason, once however often it is named; the others are still found.
TEST(MissingProgramsTest, AProgramThatCannotRunIsMissingWithItsReason) {
  const std::string batch = test::DosLines({
      "CD \\QUIBTMP",
      "C:\\ARC\\PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP  ",
      "@IF ERRORLEVEL == 1 Y:\\MOVE.COM C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "C:\\ARC\\ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
      "c:\\arc\\pkunzip.exe -d -o C:\\IN\\OTHER.ZIP  ",
      "LHA.EXE x",
  });
  const DosFileProbe probe =
      FilesAt({"Y:\\MOVE.COM", "C:\\ARC\\ARJ.EXE"}, {{"C:\\ARC\\PKUNZIP.EXE", "no MZ"}});
  EXPECT_EQ(Described(MissingPrograms(batch, RunPath("C:\\ARC"), probe)),
            (std::vector<std::string>{"C:\\ARC\\PKUNZIP.EXE: no MZ", "LHA.EXE"}));
}

// An archive's lines run on a drive of its own: a relative program name
// is looked for where DOS would look, on the current drive's directory,
// and each drive keeps its own (C: returns to \QUIBTMP, not to its root).
// DOSBox's MOUNT is found on its own drive Z:.
TEST(MissingProgramsTest, DriveChangesAndDosboxsMountAreFollowed) {
  const std::string batch = test::DosLines({
      "CD \\QUIBTMP",
      "Z:\\MOUNT.COM W: 1",
      "W:",
      "ARC\\PKUNZIP.EXE -d -o C:\\IN\\DEMO.ZIP",  // W:\ARC: what the archive holds
      "@C:",
      "..\\ARC\\ARJ.EXE m C:\\IN\\DEMO *.*",  // from \QUIBTMP
      "z:\\mount.com -u W:",
  });
  std::set<std::string> files = {"C:\\ARC\\PKUNZIP.EXE", "C:\\ARC\\ARJ.EXE",
                                 "W:\\ARC\\PKUNZIP.EXE"};
  const DosFileProbe probe = [&files](const std::string& dos) {
    if (IsDosboxProgram(dos)) return DosFile{true, {}};
    return DosFile{files.count(UpperCase(dos)) > 0, {}};
  };
  EXPECT_EQ(Described(MissingPrograms(batch, RunPath("C:\\ARC"), probe)),
            std::vector<std::string>{});
  files.erase("W:\\ARC\\PKUNZIP.EXE");
  EXPECT_EQ(Described(MissingPrograms(batch, RunPath("C:\\ARC"), probe)),
            std::vector<std::string>{"ARC\\PKUNZIP.EXE"});
  // No other program of DOSBox's drive is taken for one.
  EXPECT_FALSE(IsDosboxProgram("Z:\\CONFIG.COM"));
  EXPECT_FALSE(IsDosboxProgram("C:\\MOUNT.COM"));
}

// Where the batch stands after each shape of line: only CD and CHDIR with
// a directory on the batch's own drive, and a drive alone on its line,
// move it; every other line, whatever it holds, leaves it where it was.
// Seen through a program found on a relative entry of the DOS path.
TEST(ProgramCheckTest, OnlyDirectoryAndDriveChangesMoveTheBatch) {
  struct Case {
    const char* line;
    const char* stands;  // where the batch stands after the line
  };
  const Case cases[] = {
      {"CD \\A", "C:\\A"},
      {"cd\\a\\b", "C:\\A\\B"},
      {"CHDIR ..", "C:\\"},
      {"@CD \\A > NUL", "C:\\A"},
      {"  @ CD \\A\r", "C:\\A"},
      {"W:", "W:\\"},
      {" @ w:  ", "W:\\"},
      {"C:", "C:\\QUIBTMP"},
      // Lines that move nothing.
      {"CD", "C:\\QUIBTMP"},
      {"CD /?", "C:\\QUIBTMP"},
      {"CD W:\\A", "C:\\QUIBTMP"},  // W:'s directory, not the batch's
      {"W: X", "C:\\QUIBTMP"},
      {"W:/X", "C:\\QUIBTMP"},
      {"MD \\A", "C:\\QUIBTMP"},
      {":CD \\A", "C:\\QUIBTMP"},
      {"REM CD \\A", "C:\\QUIBTMP"},
      {"ECHO CD \\A", "C:\\QUIBTMP"},
      {"GOTO W:", "C:\\QUIBTMP"},
      {"@IF ERRORLEVEL == 1 GOTO V1", "C:\\QUIBTMP"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> probed;
    ProgramCheck check(RunPath("ARC"), [&probed](const std::string& dos) {
      probed.push_back(UpperCase(dos));
      return DosFile{false, {}};
    });
    check.Line("CD \\QUIBTMP\r\n");
    check.Line(c.line);
    check.Line("ARJ.EXE m C:\\IN\\A *.*\r\n");
    const std::string at = c.stands;
    const std::string expected = at + (at.back() == '\\' ? "" : "\\") + "ARC\\ARJ.EXE";
    EXPECT_EQ(probed, (std::vector<std::string>{"Y:\\ARJ.EXE", expected})) << '"' << c.line << '"';
    EXPECT_EQ(Described(check.Missing()), std::vector<std::string>{"ARJ.EXE"}) << c.line;
  }
}

// A batch of `archives` archives as the batch writer lays them out: each
// in a folder of \QUIBTMP of its own, on a drive of its own.
std::string ArchivesBatch(int archives) {
  std::vector<std::string> lines = {"MD \\QUIBTMP", "CD \\QUIBTMP"};
  for (int i = 1; i <= archives; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& line : std::initializer_list<std::string>{
             "MD \\QUIBTMP\\" + n,
             "CD \\QUIBTMP\\" + n,
             "Z:\\MOUNT.COM W: " + n,
             std::string("W:"),
             "PKUNZIP.EXE -d -o C:\\IN\\A" + n + ".ZIP",
             "@IF ERRORLEVEL == 1 MOVE C:\\IN\\A" + n + ".ZIP C:\\VORLANX\\ERROR",
             std::string("C:\\TBAV\\TBSCAN.EXE ad"),
             "ARJ.EXE m -a+ C:\\IN\\A" + n + " *.*",
             std::string("C:"),
             std::string("Z:\\MOUNT.COM -u W:"),
             std::string("CD \\QUIBTMP"),
         }) {
      lines.push_back(line);
    }
  }
  return test::DosLines(lines);
}

// A program named from a drive's root, or found on a path of such
// directories, is the same file in every archive's folder: it is looked at
// once per batch, not once per archive, so that a drop of many archives
// costs the host no more lookups than one.
TEST(MissingProgramsTest, EachProgramIsLookedAtOncePerBatch) {
  for (const char* dos_path : {"C:\\ARC", "C:\\ARC;C:\\DOS"}) {
    std::map<std::string, int> probed;  // DOS path: how often it was looked at
    const DosFileProbe probe = [&probed](const std::string& dos) {
      ++probed[UpperCase(dos)];
      static const std::set<std::string> files = {"Y:\\MOVE.COM", "C:\\ARC\\PKUNZIP.EXE",
                                                  "C:\\ARC\\ARJ.EXE", "C:\\TBAV\\TBSCAN.EXE"};
      return DosFile{IsDosboxProgram(dos) || files.count(UpperCase(dos)) > 0, {}};
    };
    EXPECT_EQ(Described(MissingPrograms(ArchivesBatch(2), RunPath(dos_path), probe)),
              std::vector<std::string>{})
        << dos_path;
    const std::map<std::string, int> at_two = probed;
    probed.clear();
    EXPECT_EQ(Described(MissingPrograms(ArchivesBatch(50), RunPath(dos_path), probe)),
              std::vector<std::string>{})
        << dos_path;
    EXPECT_EQ(probed, at_two) << dos_path;
    for (const auto& [path, times] : probed) EXPECT_EQ(times, 1) << dos_path << ": " << path;
  }
}

// What a relative name or a relative entry of the DOS path finds depends on
// where the line runs: found from one directory, the same name is looked
// for again from another.
TEST(MissingProgramsTest, RelativeLookupsAreMadeFromEachDirectory) {
  struct Case {
    const char* dos_path;  // the settings' DOS path
    const char* program;   // as the lines name it
    bool missing;          // missing from W:\, though found from C:\QUIBTMP
  };
  const Case cases[] = {
      {"..\\ARC", "ARJ.EXE", true},              // W:\..\ARC is W:\ARC
      {"C:\\ARC", "..\\ARC\\ARJ.EXE", true},     // likewise
      {"C:\\ARC", "ARJ.EXE", false},             // C:\ARC\ARJ.EXE from both
      {"C:\\ARC", "C:..\\ARC\\ARJ.EXE", false},  // C:'s directory stays \QUIBTMP on W:
  };
  for (const Case& c : cases) {
    const std::string batch = test::DosLines({
        "CD \\QUIBTMP",
        std::string(c.program) + " m C:\\IN\\A *.*",
        "W:",
        std::string(c.program) + " m C:\\IN\\B *.*",
    });
    const std::vector<std::string> missing =
        Described(MissingPrograms(batch, RunPath(c.dos_path), FilesAt({"C:\\ARC\\ARJ.EXE"})));
    EXPECT_EQ(missing, c.missing ? std::vector<std::string>{c.program} : std::vector<std::string>{})
        << c.dos_path << " " << c.program;
  }
}

// The formatted part of an .EXE header (28 bytes): `signature`, the bytes
// in the last page, the 512-byte pages and the header's paragraphs.
std::string ExeHeader(const char* signature, unsigned last, unsigned pages, unsigned paragraphs) {
  std::string h(signature, 2);
  for (const unsigned w : {last, pages, 0U, paragraphs}) {
    h += static_cast<char>(w & 0xFF);
    h += static_cast<char>(w >> 8);
  }
  return h + std::string(kExeHeaderSize - h.size(), '\0');
}

// DOS loads a .COM whole into one 64 KB segment behind its 256-byte
// prefix, and a file that begins with MZ (or ZM) by its header, whatever
// its extension, as long as the header is whole and describes a program
// within the file: DOSBox runs anything else as a .COM, and a file that is
// only "MZ" spins for ever. A .BAT is read by the interpreter, whatever
// its size.
TEST(WhyNotRunnableTest, SizeOfACommandFileHeaderOfAnExecutable) {
  const std::string com_why =
      " is no program DOS can run (a .COM file must hold 1 to 65,280 bytes)";
  const std::string exe_why = " is no program DOS can run (an .EXE file must begin with MZ or ZM)";
  const std::string mz_why = " is no program DOS can run (it begins with MZ as an .EXE does, but ";
  const std::string zm_why = " is no program DOS can run (it begins with ZM as an .EXE does, but ";
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string head;
    std::string why;  // "" when DOS can run it
  };
  const Case cases[] = {
      {"C:\\ARC\\X.COM", 0, "", com_why},
      {"C:\\ARC\\X.COM", 1, "\xC3", ""},
      {"C:\\ARC\\X.COM", 65280, "\xB8\x07", ""},
      {"C:\\ARC\\X.COM", 65281, "\xB8\x07", com_why},
      {"Y:\\move.com", 0, "", com_why},  // the extension in any case
      {"C:\\ARC\\X.EXE", 37, test::DosExe().substr(0, kExeHeaderSize), ""},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("MZ", 0, 8, 2), ""},
      {"C:\\ARC\\X.EXE", 9000, ExeHeader("MZ", 0, 8, 2), ""},  // an overlay after it
      {"C:\\ARC\\X.EXE", 4000, ExeHeader("ZM", 400, 8, 32), ""},
      // A .COM that begins with MZ is an .EXE, of any size.
      {"C:\\ARC\\X.COM", 70000, ExeHeader("MZ", 0, 136, 32), ""},
      {"C:\\ARC\\X.COM", 2, "MZ", mz_why + "its header is cut short)"},
      // What DOS cannot load as an .EXE: a header cut short, no sizes, an
      // image beyond the file's end, no room for a program behind the
      // header.
      {"C:\\ARC\\X.EXE", 2, "MZ", mz_why + "its header is cut short)"},
      {"C:\\ARC\\X.EXE", 4096, "MZ", mz_why + "its header is cut short)"},
      {"C:\\ARC\\X.EXE", 27, ExeHeader("MZ", 27, 1, 2).substr(0, 27),
       mz_why + "its header is cut short)"},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("ZM", 0, 0, 2), zm_why + "its header gives no size)"},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("MZ", 512, 8, 2), mz_why + "its header gives no size)"},
      {"C:\\ARC\\X.EXE", 4095, ExeHeader("MZ", 0, 8, 2),
       mz_why + "its header gives 4096 bytes, the file holds 4095)"},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("MZ", 1, 9, 2),
       mz_why + "its header gives 4097 bytes, the file holds 4096)"},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("MZ", 0, 8, 0),
       mz_why + "its header of 0 bytes leaves no program)"},
      {"C:\\ARC\\X.EXE", 4096, ExeHeader("MZ", 0, 8, 256),
       mz_why + "its header of 4096 bytes leaves no program)"},
      {"C:\\ARC\\X.EXE", 5, "\xB8\x07", exe_why},  // no header
      {"C:\\ARC\\X.EXE", 9, "PK", exe_why},
      {"C:\\ARC\\X.EXE", 4096, "mz", exe_why},
      {"C:\\ARC\\X.EXE", 1, "M", exe_why},
      {"C:\\ARC\\x.exe", 0, "", exe_why},
      {"C:\\ARC\\X.BAT", 0, "", ""},
      {"C:\\ARC\\X.BAT", 1ULL << 32, "@E", ""},
      {"C:\\ARC\\X.BAT", 2, "MZ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.size) + " bytes");
    EXPECT_EQ(WhyNotRunnable(c.name, c.size, c.head), c.why.empty() ? "" : c.name + c.why);
  }
}

// DOS reads every character between two ';' as part of the directory: a
// blank after one would make the preflight and DOSBox look in different
// places.
TEST(NormalizedDosPathTest, BlanksAroundEntriesAndEmptyEntriesGo) {
  struct Case {
    const char* path;
    const char* normalized;
  };
  const Case cases[] = {
      {"C:\\ARC;C:\\TBAV", "C:\\ARC;C:\\TBAV"},
      {"C:\\TBAV;  C:\\ARC ;", "C:\\TBAV;C:\\ARC"},
      {"\tC:\\TBAV\t;\tC:\\ARC", "C:\\TBAV;C:\\ARC"},
      {";;C:\\ARC;;;C:\\TBAV;", "C:\\ARC;C:\\TBAV"},
      {"  ;  ; ", ""},
      {"", ""},
      {"C:\\", "C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizedDosPath(c.path), c.normalized) << '"' << c.path << '"';
  }
}

}  // namespace
}  // namespace vorlanx
