// The desktop program on a real X display (Xvfb) under a window manager
// (openbox): it starts as a restored window, and two archives and a folder
// are dragged onto it from a drag source of the tests' own
// (tests/desktop/drag_source.cpp) over XDND, with the pointer driven by
// xdotool. The batch it writes holds the archives in the order of the drag,
// the folder's in name order, and is started; the window follows it to its
// end and a screenshot of the window is saved; closing the window ends the
// program with 0. DOSBox is stood in for by a script that notes its
// arguments and does to drive C: what a batch would (one archive moved into
// ERROR, the others converted): the runs in DOSBox are the command line's
// end-to-end tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Longest any one step may take before the test gives up on it: a hang
// fails the test instead of stopping the suite.
constexpr milliseconds kLimit(30000);

// Polls `done` until it holds or kLimit has passed; whether it held.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = steady_clock::now() + kLimit;
  while (!done()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

// A program running beside the test, its standard output on a pipe; it is
// stopped when the object goes, if it has not ended.
class Background {
 public:
  // Starts `argv` in `dir` with `env` added; with `fd3`, the pipe's write
  // end is also its descriptor 3.
  Background(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& env, bool fd3 = false) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      if (out[1] == (fd3 ? 3 : 1)) {
        ::fcntl(out[1], F_SETFD, 0);  // already in place: only kept open across exec
      } else {
        ::dup2(out[1], fd3 ? 3 : 1);
      }
      if (fd3) ::dup2(null, 1);
      test::ExecInChild(argv, dir, env);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~Background() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // The next line of its output, "" when none comes within `limit`.
  std::string Line(milliseconds limit = kLimit) {
    const auto end = steady_clock::now() + limit;
    while (true) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(end - steady_clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[256];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // True while it runs.
  bool Running() {
    int status = 0;
    if (status_ != kRunning || ::waitpid(pid_, &status, WNOHANG) != pid_)
      return status_ == kRunning;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }

  // Its exit status once it has ended within kLimit; -1 otherwise.
  int Exit() {
    WaitFor([this] {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    });
    return status_ == kRunning ? -1 : status_;
  }

 private:
  static constexpr int kRunning = -2;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  int status_ = kRunning;
};

class DesktopOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = test::OnPath("Xvfb");
    if (xvfb_.empty()) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"openbox", "xdotool", "xprop", "wmctrl", "import"}) {
      ASSERT_FALSE(test::OnPath(tool).empty()) << tool << " is not installed";
    }
  }

  // Runs an X client on the display; its standard output.
  std::string X(std::vector<std::string> argv) {
    argv[0] = test::OnPath(argv[0]);
    const test::ProgramResult r = test::RunProgram(argv, "/", {"DISPLAY=" + display_});
    return r.status == 0 ? r.out : std::string();
  }

  std::string xvfb_;
  std::string display_;
};

// Splits `text` at blanks and line breaks.
std::vector<std::string> Words(const std::string& text) {
  std::stringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The value of `key` in xdotool's --shell output ("X=10\n...").
int ShellValue(const std::string& out, const std::string& key) {
  const std::size_t at = out.find(key + "=");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
}

TEST_F(DesktopOnX, FilesDraggedOntoTheRestoredWindowAreConverted) {
  // The display: Xvfb says which when it is ready to take clients.
  Background xvfb({xvfb_, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                  "/", {}, true);
  const std::string number = xvfb.Line();
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  display_ = ":" + number;
  Background wm({test::OnPath("openbox"), "--sm-disable"}, "/", {"DISPLAY=" + display_});
  ASSERT_TRUE(WaitFor([&] {
    return X({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
  })) << "openbox did not take the display"
      << (wm.Running() ? "" : ": it has ended") << "; xprop says "
      << X({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});

  // Drive C: with two archives and a folder of one more and a text file, a
  // configuration that converts them to ARJ, the archivers the batch
  // names, and DOSBox's stand-in, which runs in C:\QUIBTMP.
  test::TestPlatform drive;
  drive.WriteFile("VORLANX.CFG", "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\n");
  drive.WriteFile("IN/B.ZIP", test::Zip2());
  drive.WriteFile("IN/A.ZIP", test::Zip2());
  drive.WriteFile("IN/SET/C.ZIP", test::Zip2());
  drive.WriteFile("IN/SET/NOTES.TXT", "notes\r\n");
  drive.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  drive.WriteFile("ARC/ARJ.EXE", test::DosExe());
  const std::string host = drive.Host("host");
  fs::create_directories(host);
  std::ofstream(host + "/dosbox") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << host
                                  << "/ran\"\ncd .. || exit 1\n"
                                     "printf new > IN/B.ARJ && rm IN/B.ZIP\n"
                                     "mkdir -p VORLANX/ERROR && mv IN/A.ZIP VORLANX/ERROR/A.ZIP\n"
                                     "printf new > IN/SET/C.ARJ && rm IN/SET/C.ZIP\n";
  fs::permissions(host + "/dosbox", fs::perms::owner_all);
  drive.WriteFile(".config/vorlanx/platform.ini",
                  "[drives]\nC = " + drive.FileSystem().DriveDir() +
                      "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " + host + "/dosbox\n");

  // In the sanitizer build, what Qt's libraries keep at exit is not
  // reported as a leak of the program's (see lsan.supp).
  const std::vector<std::string> env = {
      "DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + drive.Host(".config"),
      "LSAN_OPTIONS=suppressions=" VORLANX_SOURCE_DIR "/tests/desktop/lsan.supp"};
  Background vorlanx({VORLANX_BUILD_DIR "/vorlanx"}, drive.FileSystem().DriveDir(), env);
  std::string window;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> ids =
        Words(X({"xdotool", "search", "--name", "^Vorlanx Using"}));
    if (!ids.empty()) window = ids.front();
    return !window.empty();
  })) << "the window did not appear";
  EXPECT_EQ("Vorlanx Using File: " + drive.Host("VORLANX.CFG") + "\n",
            X({"xdotool", "getwindowname", window}));

  // It starts restored, a drop target on any desktop.
  const auto state = [&] { return X({"xprop", "-id", window, "WM_STATE"}); };
  ASSERT_TRUE(WaitFor([&] { return state().find("Normal") != std::string::npos; })) << state();

  Background source({VORLANX_BUILD_DIR "/vorlanx_drag_source", drive.Host("IN/B.ZIP"),
                     drive.Host("IN/A.ZIP"), drive.Host("IN/SET")},
                    "/", env);
  std::string source_window;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> ids =
        Words(X({"xdotool", "search", "--onlyvisible", "--name", "^Vorlanx drag source$"}));
    if (!ids.empty()) source_window = ids.front();
    return !source_window.empty();
  })) << "the drag source did not appear";

  // Side by side, apart.
  X({"xdotool", "windowmove", source_window, "40", "200"});
  X({"xdotool", "windowmove", window, "260", "200"});
  std::string geometry;
  ASSERT_TRUE(WaitFor([&] {
    // Both where they were put (the frame aside), not only on their way.
    const auto placed = [](const std::string& g, int x, int y) {
      return ShellValue(g, "X") >= x && ShellValue(g, "X") < x + 40 && ShellValue(g, "Y") >= y &&
             ShellValue(g, "Y") < y + 60;
    };
    geometry = X({"xdotool", "getwindowgeometry", "--shell", window});
    return placed(geometry, 260, 200) &&
           placed(X({"xdotool", "getwindowgeometry", "--shell", source_window}), 40, 200);
  })) << geometry;
  const std::string to_x =
      std::to_string(ShellValue(geometry, "X") + ShellValue(geometry, "WIDTH") / 2);
  const std::string to_y =
      std::to_string(ShellValue(geometry, "Y") + ShellValue(geometry, "HEIGHT") / 2);

  // Press in the source, move onto the window until it takes the files,
  // and let go; a drag that the window never saw is let go and made again.
  std::string line;
  for (int attempt = 0; attempt < 3 && line != "action 1"; ++attempt) {
    X({"xdotool", "mousemove", "--window", source_window, "80", "80"});
    X({"xdotool", "mousedown", "1"});
    line = source.Line();
    ASSERT_EQ("dragging", line);
    X({"xdotool", "mousemove", "300", "300"});
    for (int step = 0; step < 10 && line != "action 1"; ++step) {
      X({"xdotool", "mousemove", to_x, std::to_string(std::stoi(to_y) + step % 2)});
      line = source.Line(milliseconds(500));
    }
    if (line == "action 1") break;
    X({"xdotool", "mouseup", "1"});
    do {
      line = source.Line();
    } while (!line.empty() && line.rfind("done", 0) != 0);
  }
  ASSERT_EQ("action 1", line) << "the window did not take the drag";
  X({"xdotool", "mouseup", "1"});
  do {
    line = source.Line();
  } while (!line.empty() && line.rfind("done", 0) != 0);
  EXPECT_EQ("done 1", line);

  // One batch with the archives, in the order of the drag, started.
  if (!WaitFor([&] { return fs::exists(host + "/ran"); })) {
    test::RunProgram(
        {test::OnPath("import"), "-window", "root", VORLANX_BUILD_DIR "/vorlanx-failed.png"}, "/",
        {"DISPLAY=" + display_});
    FAIL() << "the batch was not started; the screen is in vorlanx-failed.png";
  }
  const std::string batch = drive.ReadFile("THEBATCH.BAT");
  const std::size_t b = batch.find("PKUNZIP.EXE -d -o C:\\IN\\B.ZIP");
  const std::size_t a = batch.find("PKUNZIP.EXE -d -o C:\\IN\\A.ZIP");
  const std::size_t c = batch.find("PKUNZIP.EXE -d -o C:\\IN\\SET\\C.ZIP");
  ASSERT_NE(std::string::npos, b) << batch;
  ASSERT_NE(std::string::npos, a) << batch;
  ASSERT_NE(std::string::npos, c) << batch;
  EXPECT_LT(b, a);
  EXPECT_LT(a, c);
  std::ifstream ran(host + "/ran");
  std::stringstream args;
  args << ran.rdbuf();
  EXPECT_NE(std::string::npos, args.str().find("CALL X:\\THEBATCH.BAT")) << args.str();

  // The window follows the batch to its end, and its caption counts what
  // became of the archives.
  std::string caption;
  ASSERT_TRUE(WaitFor([&] {
    caption = X({"xdotool", "getwindowname", window});
    return caption.find("archives converted") != std::string::npos;
  })) << caption;
  EXPECT_EQ("Vorlanx Using File: " + drive.Host("VORLANX.CFG") +
                " - 2 of 3 archives converted, 1 not converted\n",
            caption);
  // The window repaints once more with the last rows.
  std::this_thread::sleep_for(milliseconds(500));

  // The window as it stands, frame and caption with it.
  const std::string shot = VORLANX_BUILD_DIR "/vorlanx-window.png";
  fs::remove(shot);
  test::RunProgram({test::OnPath("import"), "-window", window, "-frame", shot}, "/",
                   {"DISPLAY=" + display_});
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u) << shot;

  // Closed from the window manager: the clean-up, whose note about the
  // archive in ERROR is answered, then exit code 0.
  X({"wmctrl", "-i", "-c", window});
  std::string note;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<std::string> ids =
        Words(X({"xdotool", "search", "--onlyvisible", "--name", "^There are errors$"}));
    if (!ids.empty()) note = ids.front();
    return !note.empty();
  })) << "no note about the archive moved into ERROR";
  X({"xdotool", "windowactivate", "--sync", note, "key", "Return"});
  EXPECT_EQ(0, vorlanx.Exit());
}

// Without a display, or with one that cannot be reached, the program says
// so on standard error and ends with 1 instead of aborting.
TEST(DesktopWithoutDisplay, SaysSoAndEndsWithOne) {
  const struct {
    const char* name;
    std::vector<std::string> env;
    const char* says;
  } cases[] = {
      {"none set", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, "no display"},
      {"unreachable",
       {"DISPLAY=:2147", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"},
       "the display cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestPlatform drive;
    const test::ProgramResult r =
        test::RunProgram({VORLANX_BUILD_DIR "/vorlanx"}, drive.FileSystem().DriveDir(), c.env);
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    EXPECT_FALSE(fs::exists(drive.Host("VORLANX.LOG")));
  }
}

}  // namespace
}  // namespace vorlanx
