// The preflight: which program a batch line names, where DOS finds it, and
// which programs of a whole batch cannot be found.
#include "host/preflight.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text.h"
#include "tests/support/batch_compare.h"
#include "tests/support/samples.h"

namespace vorlanx {
namespace {

// `exists` over a fixed set of DOS paths, matched ignoring case as DOS does.
DosFileExists FilesAt(const std::set<std::string>& files) {
  std::set<std::string> upper;
  for (const std::string& f : files) upper.insert(UpperCase(f));
  return [upper](const std::string& dos) { return upper.count(UpperCase(dos)) > 0; };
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamedProgram(c.line), c.program) << '"' << c.line << '"';
  }
}

TEST(FindProgramTest, LooksUpLikeDos) {
  const DosFileExists exists = FilesAt({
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
    EXPECT_EQ(FindProgram(c.program, path, work, exists), c.found) << c.program;
  }
}

TEST(MissingProgramsTest, NamesEachMissingProgramOnceInOrder) {
  const std::string batch = test::DosLines({
      "MD \\VORLANX",
      "MD \\VORLANX\\ERROR",
      "MD \\VORLANX\\VIRUS",
      "MD \\QUIBTMP",
      "CD \\QUIBTMP",
      "PKUNZIP.EXE -d -o C:\\IN\\DEMO  ",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "C:\\TBAV\\TBSCAN.EXE  ad ",
      "@IF ERRORLEVEL == 4 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\VIRUS",
      "@DEL C:\\IN\\DEMO.ZIP  ",
      "ARJ.EXE m -a+ -r+ -y+ -jm C:\\IN\\DEMO *.*",
      "@IF ERRORLEVEL == 1 MOVE C:\\IN\\DEMO.ZIP \\VORLANX\\ERROR",
      "@arj.exe c C:\\IN\\DEMO -zNUL",
      "..\\ARC\\LHA.EXE x",  // relative to \QUIBTMP, where the CD line went
      "PKUNZIP.EXE -d -o C:\\IN\\OTHER  ",
  });
  const std::string path = RunPath("C:\\ARC");
  EXPECT_EQ(MissingPrograms(batch, path,
                            FilesAt({"Y:\\MOVE.COM", "C:\\ARC\\PKUNZIP.EXE", "C:\\ARC\\ARJ.EXE",
                                     "C:\\TBAV\\TBSCAN.EXE", "C:\\ARC\\LHA.EXE"})),
            std::vector<std::string>{});
  EXPECT_EQ(
      MissingPrograms(batch, path, FilesAt({"C:\\ARC\\PKUNZIP.EXE"})),
      (std::vector<std::string>{"MOVE", "C:\\TBAV\\TBSCAN.EXE", "ARJ.EXE", "..\\ARC\\LHA.EXE"}));
  // The header alone names nothing.
  EXPECT_EQ(MissingPrograms(test::DosLines(test::BatchHeaderLines()), path, FilesAt({})),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace vorlanx
