// vorlanx-drop on a terminal: a skip said once, in its line, and the
// progress line of --wait only on a terminal that can go back to a line's
// start. Run on a pseudo-terminal, as a user's shell runs it.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

// What `argv` writes to the terminal it runs on (standard output and
// standard error alike), and its exit status.
struct TerminalResult {
  int status;
  std::string text;
};
TerminalResult RunOnTerminal(const std::vector<std::string>& argv, const std::string& dir,
                             const std::vector<std::string>& env) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) test::ExecInChild(argv, dir, env);
  std::string text;
  char buf[4096];
  // Read until the other side closes: EIO once the child is gone.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nNO CREATE LOG\r\n");
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    plat.WriteFile("IN/NOEXT", test::Zip2());
  }
  std::vector<std::string> Env(const std::string& term) const {
    return {"XDG_CONFIG_HOME=" + plat.Host(".config"), "TERM=" + term};
  }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    return args;
  }
  test::TestPlatform plat;
};

// On a terminal the reason a file is skipped for ends its skip line, and no
// "ERROR:" line says it again; piped, both lines are there for scripts.
TEST_F(TerminalTest, EachSkipIsSaidOnce) {
  plat.WriteFile(".config/vorlanx/platform.ini",
                 "[drives]\nC = " + plat.FileSystem().DriveDir() + "\n");
  const std::vector<std::string> args =
      Args({"--no-run", "IN/NOEXT", "IN/DEMO.ZIP", "/etc/hostname"});
  const TerminalResult on = RunOnTerminal(args, plat.FileSystem().DriveDir(), Env("xterm"));
  EXPECT_NE(std::string::npos,
            on.text.find("skip no-extension PKZIP2 C:\\IN\\NOEXT: its name has no "
                         "extension"))
      << on.text;
  EXPECT_NE(std::string::npos,
            on.text.find("skip refused-name /etc/hostname: it is not on drive C:"))
      << on.text;
  EXPECT_EQ(std::string::npos, on.text.find("ERROR:")) << on.text;

  const test::ProgramResult piped =
      test::RunProgram(args, plat.FileSystem().DriveDir(), Env("xterm"));
  EXPECT_NE(std::string::npos, piped.err.find("ERROR: Could not convert C:\\IN\\NOEXT: its name"));
  EXPECT_NE(std::string::npos, piped.out.find("skip no-extension PKZIP2 C:\\IN\\NOEXT\n"));
}

// --wait shows how far the batch is by rewriting one line: on a terminal
// that can, never on a dumb one. The runner is a stand-in that takes a
// second and runs nothing.
TEST_F(TerminalTest, ProgressLineOnlyOnATerminalThatCanRewriteIt) {
  plat.WriteFile("host/runner", "#!/bin/sh\nsleep 1\n");
  std::filesystem::permissions(plat.Host("host/runner"), std::filesystem::perms::owner_all);
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/ARJ.EXE", test::DosExe());
  plat.WriteFile(".config/vorlanx/platform.ini",
                 "[drives]\nC = " + plat.FileSystem().DriveDir() + "\n[dos]\npath = C:\\ARC\n" +
                     "[runner]\nprogram = " + plat.Host("host/runner") + "\n");
  struct Case {
    const char* term;
    bool progress;
  };
  for (const Case& c : {Case{"xterm", true}, Case{"dumb", false}}) {
    SCOPED_TRACE(c.term);
    plat.WriteFile("IN/DEMO.ZIP", test::Zip2());
    const TerminalResult r =
        RunOnTerminal(Args({"--wait", "IN/DEMO.ZIP"}), plat.FileSystem().DriveDir(), Env(c.term));
    EXPECT_EQ(c.progress, r.text.find("\x1b[K") != std::string::npos) << r.text;
    EXPECT_NE(std::string::npos, r.text.find("untouched C:\\IN\\DEMO.ZIP")) << r.text;
  }
}

}  // namespace
}  // namespace vorlanx
