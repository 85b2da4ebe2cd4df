// The start of a run as both front ends make it: vorlanx-drop run as a
// user runs it, and the desktop's Shell with a window of the test's own.
// Each case is arranged on a drive C: of its own for each front end; both
// must show the same messages, refuse the same starts, and leave the log of
// a batch they did not start as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/log.h"
#include "host/platform_settings.h"
#include "host/start_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using test::Message;
using test::ProgramResult;
using test::TestPlatform;

constexpr char kPlatformIni[] = ".config/vorlanx/platform.ini";
constexpr char kBatchBusy[] =
    "A conversion batch is still running; drop the files again when it has ended";

// A window that is never on a screen: its event loop notes what it finds,
// then the user closes the window at once.
class HeadlessWindow : public Window {
 public:
  bool Create(WindowEvents& events) override {
    events_ = &events;
    events.OnCreate();
    return true;
  }
  void AcceptDrops(bool) override {}
  void Show(bool) override { shown = true; }
  std::string OpenUserGuide() override { return {}; }
  void Redraw() override {}
  std::string ChooseFile(const FileDialogRequest&) override { return {}; }
  int RunEventLoop() override {
    looped = true;
    if (in_loop) in_loop();
    events_->OnDestroy();
    return code_;
  }
  void Quit(int code) override { code_ = code; }

  std::function<void()> in_loop;  // runs once the event loop runs
  bool shown = false;             // shown minimised
  bool looped = false;            // the event loop ran

 private:
  WindowEvents* events_ = nullptr;
  int code_ = -1;
};

// A drive C: as a user has it for converting ZIP archives to ARJ: its
// platform.ini names it, with a runner that only says it ran; the programs
// the batch needs; one archive to drop; and the log of an earlier batch.
std::unique_ptr<TestPlatform> MakeDrive(const std::string& prefix) {
  auto drive = std::make_unique<TestPlatform>(prefix);
  drive->WriteFile("host/runner", "#!/bin/sh\nexit 0\n");
  fs::permissions(drive->Host("host/runner"), fs::perms::owner_all);
  drive->WriteFile(kPlatformIni, "[drives]\nC = " + drive->FileSystem().DriveDir() +
                                     "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " +
                                     drive->Host("host/runner") + "\n");
  drive->WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  drive->WriteFile("ARC/ARJ.EXE", test::DosExe());
  drive->WriteFile("VORLANX.CFG",
                   "ARJ ARCHIVE\r\nCONVERT PKZIP2\r\nC:\\VORLANX.LOG LOG FILE LOCATION\r\n");
  drive->WriteFile("IN/DEMO.ZIP", test::Zip2());
  vorlanx::Run earlier{*drive};
  earlier.settings.log_file = "C:\\VORLANX.LOG";
  WriteLogBanner(earlier);
  WriteLogLine(earlier, "Uncompressing C:\\IN\\OLD.ZIP");
  drive->messages.clear();
  return drive;
}

// The start of a drive's directory name that makes its path longer than
// the 238 characters DOSBox can mount.
const std::string kLongPrefix = "vorlanx-drive-" + std::string(230, 'L');

// The runner of the batch holds the lock on the batch file while the batch
// runs; here the test holds it for as long as the holder lives.
struct RunningBatch {
  explicit RunningBatch(const TestPlatform& drive) {
    drive.WriteFile("THEBATCH.BAT", "");
    fd = ::open(drive.Host("THEBATCH.BAT").c_str(), O_RDONLY);
    EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  }
  ~RunningBatch() { ::close(fd); }
  int fd;
};

// The lines vorlanx-drop prints for `messages` on standard error.
std::string ConsoleLines(const std::vector<Message>& messages) {
  std::string lines;
  for (const Message& m : messages) {
    if (m.severity == Severity::kFatal) continue;  // its "Error" line follows
    std::string line = m.title + ": " + m.text;
    for (char& c : line) {
      if (c == '\n') c = ' ';
    }
    lines += line + "\n";
  }
  return lines;
}

TEST(FrontEndsStart, BothFrontEndsStartAlike) {
  // What each case does to a fresh drive before the start; what it keeps
  // running until the end of the start (a batch's runner) is held in
  // `holder`.
  using Arrange = void (*)(TestPlatform & drive, std::shared_ptr<void> & holder);
  // The messages of the start, given the drive (for the paths they name).
  using Shown = std::vector<Message> (*)(const TestPlatform& drive);
  // Columns: the case; whether the drive's path is too long for DOSBox;
  // the arrangement; the messages of the start; whether the run began (the
  // desktop's window shown, its event loop run); whether the earlier log
  // gave way to this run's banner (else it is kept byte for byte); the exit
  // codes of vorlanx-drop and of the desktop; what vorlanx-drop prints on
  // standard error after the start's lines (its drop's own); whether it
  // names the configuration file it read (a run begun with one).
  struct Case {
    const char* what;
    bool long_drive;
    Arrange arrange;
    Shown shown;
    bool begun;
    bool new_log;
    int console_exit;
    int desktop_exit;
    std::string console_rest;
    bool names_configuration = false;
  };
  const Case cases[] = {
      {"all is fine", false, [](TestPlatform&, std::shared_ptr<void>&) {},
       [](const TestPlatform&) { return std::vector<Message>{}; }, true, true, 0, 0, "", true},
      {"a batch running", false,
       [](TestPlatform& drive, std::shared_ptr<void>& holder) {
         holder = std::make_shared<RunningBatch>(drive);
       },
       [](const TestPlatform&) {
         return std::vector<Message>{{"Error", kBatchBusy, Severity::kError}};
       },
       false, false, 1, 1, ""},
      {"a VORLANX.CFG that cannot be read", false,
       [](TestPlatform& drive, std::shared_ptr<void>&) {
         fs::remove(drive.Host("VORLANX.CFG"));
         ASSERT_EQ(0, ::mkfifo(drive.Host("VORLANX.CFG").c_str(), 0600));
       },
       [](const TestPlatform& drive) {
         return std::vector<Message>{{"Error",
                                      "The configuration file " + drive.Host("VORLANX.CFG") +
                                          " cannot be read: none of its settings is in force",
                                      Severity::kError}};
       },
       // The run goes on with no setting in force: no log to empty, and
       // nothing of the drop converted.
       true, false, 5, 0,
       "Nothing to convert: No file goes into the batch, and nothing was started. 1 file: kind "
       "not on the CONVERT line of VORLANX.CFG.\n"},
      {"a platform.ini that cannot be read", false,
       [](TestPlatform& drive, std::shared_ptr<void>&) {
         fs::remove(drive.Host(kPlatformIni));
         ASSERT_EQ(0, ::mkfifo(drive.Host(kPlatformIni).c_str(), 0600));
       },
       [](const TestPlatform& drive) {
         return std::vector<Message>{
             {"Platform settings",
              drive.Host(kPlatformIni) + " cannot be read (it is not a regular file)",
              Severity::kError},
             {"Platform settings",
              "Nothing was done: make the file readable, or remove it to use the defaults",
              Severity::kError}};
       },
       false, false, 1, 1, ""},
      {"a drive C: that DOSBox cannot mount", true, [](TestPlatform&, std::shared_ptr<void>&) {},
       [](const TestPlatform& drive) {
         const std::string dir = drive.FileSystem().DriveDir();
         return std::vector<Message>{
             {"Error",
              "Drive C:'s directory \"" + dir + "\" cannot be mounted in DOSBox: its path has " +
                  std::to_string(dir.size()) +
                  " characters, and DOSBox takes at most 238. Use a directory with a shorter "
                  "path. Nothing was written.",
              Severity::kError}};
       },
       false, false, 1, 1, ""},
      {"a batch file that cannot be opened", false,
       [](TestPlatform& drive, std::shared_ptr<void>&) {
         fs::create_directory(drive.Host("THEBATCH.BAT"));
       },
       [](const TestPlatform&) {
         const std::string why =
             "Cannot open main processing batch file C:\\THEBATCH.BAT: Is a directory";
         return std::vector<Message>{{"Aborting Vorlanx", why, Severity::kFatal},
                                     {"Error", why, Severity::kError}};
       },
       false, false, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prefix = c.long_drive ? kLongPrefix : "vorlanx-drive";

    {
      SCOPED_TRACE("vorlanx-drop");
      const auto drive = MakeDrive(prefix);
      const std::string earlier_log = drive->ReadFile("VORLANX.LOG");
      std::shared_ptr<void> holder;
      c.arrange(*drive, holder);
      const ProgramResult r = test::RunProgram({VORLANX_BUILD_DIR "/vorlanx-drop", "IN/DEMO.ZIP"},
                                               drive->FileSystem().DriveDir(),
                                               {"XDG_CONFIG_HOME=" + drive->Host(".config")});
      EXPECT_EQ(c.console_exit, r.status) << r.err;
      const std::string named =
          c.names_configuration ? "Configuration: " + drive->Host("VORLANX.CFG") + "\n" : "";
      EXPECT_EQ(ConsoleLines(c.shown(*drive)) + named + c.console_rest, r.err);
      const std::string log = drive->ReadFile("VORLANX.LOG");
      if (c.new_log) {
        // The banner, then the drop's lines.
        EXPECT_EQ(std::string::npos, log.find("C:\\IN\\OLD.ZIP")) << log;
        EXPECT_NE(std::string::npos, log.find("Uncompressing C:\\IN\\DEMO")) << log;
      } else {
        EXPECT_EQ(earlier_log, log);
      }
    }

    {
      SCOPED_TRACE("vorlanx");
      const auto drive = MakeDrive(prefix);
      const std::string earlier_log = drive->ReadFile("VORLANX.LOG");
      std::shared_ptr<void> holder;
      c.arrange(*drive, holder);
      // The program starts afresh: what the drive held while it was made
      // ready is no listing of its own.
      drive->FileSystem().ForgetListings();
      // The desktop program's start: its platform made from platform.ini
      // as read, every drop of it a batch to run.
      const PlatformSettingsLoad loaded =
          LoadPlatformSettings(drive->Host(kPlatformIni), drive->FileSystem().DriveDir());
      vorlanx::Run run{*drive};
      HeadlessWindow window;
      int lock_in_loop = -2;
      window.in_loop = [&] { lock_in_loop = drive->LockDescriptor(); };
      Shell shell{run, window, HostStartChecks(loaded, *drive, true)};
      EXPECT_EQ(c.desktop_exit, shell.Start());
      EXPECT_EQ(c.shown(*drive), drive->messages);
      EXPECT_EQ(c.begun, window.shown);
      EXPECT_EQ(c.begun, window.looped);
      // The lock is the drops': the window's life does not hold it.
      EXPECT_EQ(c.begun ? -1 : -2, lock_in_loop);
      EXPECT_EQ(-1, drive->LockDescriptor());
      const std::string log = drive->ReadFile("VORLANX.LOG");
      if (c.new_log) {
        EXPECT_EQ(std::string::npos, log.find("C:\\IN\\OLD.ZIP")) << log;
        EXPECT_NE(std::string::npos, log.find(" VORLANX ")) << log;
      } else {
        EXPECT_EQ(earlier_log, log);
      }
    }
  }
}

}  // namespace
}  // namespace vorlanx
