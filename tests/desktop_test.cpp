// The desktop program through Qt's own event paths, on Qt's offscreen
// platform: the start-up, drops sent as drag-and-drop events, the menu's
// actions triggered, and its message boxes and file dialog answered from
// the event loop as a user would answer them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/log.h"
#include "desktop/qt_window.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// A box as the user saw it.
struct Box {
  std::string title;
  std::string text;
  QMessageBox::Icon icon;
  bool owned;  // it has the main window as its owner
  bool operator==(const Box&) const = default;
};

void PrintTo(const Box& b, std::ostream* os) {
  *os << "{\"" << b.title << "\", \"" << b.text << "\", icon " << b.icon
      << (b.owned ? ", owned}" : "}");
}

// Runs `f`; a fatal failure in it closes the window, so that the program
// ends instead of waiting for the rest of the test.
void Step(const std::function<void()>& f) {
  f();
  if (::testing::Test::HasFatalFailure()) QApplication::closeAllWindows();
}

// Runs `f` from the event loop, after what is already queued there.
void Later(std::function<void()> f) {
  QMetaObject::invokeMethod(
      qApp, [f = std::move(f)] { Step(f); }, Qt::QueuedConnection);
}

// Answers the program's modal boxes and dialogs from the event loop they
// run in: records each box and presses its OK button; hands each file
// dialog to `on_dialog`, which accepts or rejects it.
class User {
 public:
  User() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(0);
  }

  std::vector<Box> boxes;                        // every box seen, in order
  std::function<void(QMessageBox&)> while_open;  // runs while a box is open, once per box
  std::function<void(QFileDialog&)> on_dialog;   // answers a file dialog
  int dialogs = 0;                               // file dialogs seen

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      timer_.stop();  // while_open may run event loops of its own
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                       box->parentWidget() != nullptr});
      if (while_open) while_open(*box);
      box->button(QMessageBox::Ok)->click();
      timer_.start(0);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      timer_.stop();
      ++dialogs;
      if (on_dialog) {
        on_dialog(*dialog);
      } else {
        dialog->reject();
      }
      timer_.start(0);
    }
  }

  QTimer timer_;
};

// The main window on Qt, with the shell's event loop given something to do
// once it runs, and every Quit noted.
class ScriptedWindow : public QtWindow {
 public:
  using QtWindow::QtWindow;
  int RunEventLoop() override {
    if (in_loop) QTimer::singleShot(0, [this] { Step(in_loop); });
    return QtWindow::RunEventLoop();
  }
  void Quit(int code) override {
    events.push_back("quit");
    QtWindow::Quit(code);
  }
  std::function<void()> in_loop;
  std::vector<std::string> events;  // "quit" and, from the platform, "batch"
};

// A drive C: of the test's own whose messages and caption are the window's;
// the batch is not run, but what it held at each start is kept.
class WindowedPlatform : public test::TestPlatform {
 public:
  WindowedPlatform() : window(FileSystem()) {}
  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override {
    window.ShowMessage(title, text, severity);
  }
  void SetCaption(const std::string& caption) override {
    TestPlatform::SetCaption(caption);
    window.SetCaption(caption);
  }
  BatchStart StartBatch() override {
    batches.push_back(ReadFile("THEBATCH.BAT"));
    window.events.push_back("batch");
    return TestPlatform::StartBatch();
  }

  ScriptedWindow window;
  std::vector<std::string> batches;  // the batch file at each start
};

// Converts ZIP archives to ARJ; no log.
constexpr char kToArj[] = "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\n";

// The archives a batch extracts, in its order.
std::vector<std::string> Extracted(const std::string& batch) {
  std::vector<std::string> paths;
  std::stringstream lines(batch);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(" -d -o ");
    if (at == std::string::npos) continue;
    std::string path = line.substr(at + 7);
    while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.pop_back();
    paths.push_back(path);
  }
  return paths;
}

// Drags `urls` onto `target` and drops them, as Qt delivers a drag and
// drop; whether the window took the drop.
bool Drop(QWidget& target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = target.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

QAction* MenuCommand(QMainWindow& window, const QString& text) {
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

class DesktopTest : public ::testing::Test {
 protected:
  // Starts the program with `files` on its command line; `in_loop` runs
  // once its event loop runs, and should close the window. The exit code.
  int Start(std::function<void()> in_loop, const std::vector<std::string>& files = {}) {
    plat.window.in_loop = std::move(in_loop);
    return shell.Start(files);
  }
  MainWindow& Win() { return *plat.window.Widget(); }
  QUrl Url(const std::string& relative) { return QUrl::fromLocalFile(plat.Host(relative).c_str()); }

  WindowedPlatform plat;
  vorlanx::Run run{plat};
  Shell shell{run, plat.window};
  User user;
};

constexpr char kDefaultsNote[] =
    "Could not find VORLANX.CFG in your path\n               Will use defaults";

// Without a configuration file: the defaults' note (no owner, no icon), the
// program's own caption, a window minimised and taking drops, the menu bar
// of two plain commands on a white client area, the icon; closing ends the
// program with 0.
TEST_F(DesktopTest, StartWithoutConfigurationFile) {
  const int code = Start([&] {
    EXPECT_EQ((std::vector<Box>{{"Note", kDefaultsNote, QMessageBox::NoIcon, false}}), user.boxes);
    EXPECT_EQ("Vorlanx for Windows", Win().windowTitle().toStdString());
    EXPECT_TRUE(Win().isMinimized());
    EXPECT_TRUE(Win().acceptDrops());
    QStringList texts;
    for (QAction* action : Win().menuBar()->actions()) {
      texts << action->text();
      EXPECT_EQ(nullptr, action->menu()) << action->text().toStdString();
    }
    EXPECT_EQ((QStringList{"Read Vorlanx.Cfg", "Help"}), texts);
    EXPECT_FALSE(Win().menuBar()->isNativeMenuBar());
    QWidget* client = Win().centralWidget();
    ASSERT_NE(nullptr, client);
    EXPECT_TRUE(client->autoFillBackground());
    EXPECT_EQ(QColor(Qt::white), client->palette().color(QPalette::Window));
    const QImage icon = Win().windowIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(QSize(32, 32), icon.size());
    std::set<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        if (qAlpha(icon.pixel(x, y)) == 255) colours.insert(icon.pixel(x, y));
      }
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(colours.size(), 1u);
    Win().close();
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ("C:\\VORLANX.CFG", run.settings.config_file);
  EXPECT_NE(std::string::npos, plat.ReadFile("VORLANX.LOG").find(" VORLANX "));  // the banner
  EXPECT_EQ(1u, user.boxes.size());
}

// A configuration file on the PATH names itself in the caption, before it
// is read, and is read; no box; the window starts minimised.
TEST_F(DesktopTest, StartWithConfigurationFileOnThePath) {
  plat.path_dirs = {plat.Host("BIN")};
  plat.WriteFile("BIN/VORLANX.CFG", "LHA ARCHIVE\r\n");
  const std::string cfg = plat.Host("BIN/VORLANX.CFG");
  const int code = Start([&] {
    EXPECT_EQ("Vorlanx Using File: " + cfg, Win().windowTitle().toStdString());
    EXPECT_TRUE(Win().isMinimized());
    Win().close();
  });
  EXPECT_EQ(0, code);
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ((std::vector<std::string>{"Vorlanx for Windows", "Vorlanx Using File: " + cfg}),
            plat.captions);
  EXPECT_EQ(cfg, run.settings.config_file);
  EXPECT_EQ(LHA, run.settings.target);
}

// Files dropped together reach one batch in the order of the drop, through
// the window's drag-and-drop events; what is not a local file is left out
// with one error box, and the drop's files still go.
TEST_F(DesktopTest, DropOfSeveralFilesReachesTheBatchInOrder) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/B.ZIP", "IN/A.ZIP", "IN/C.ZIP"}) plat.WriteFile(name, test::Zip2());
  const int code = Start([&] {
    EXPECT_TRUE(Drop(Win(), {Url("IN/B.ZIP"), Url("IN/A.ZIP"), Url("IN/C.ZIP")}));
    Later([&] {
      ASSERT_EQ(1u, plat.batches.size());
      EXPECT_EQ((std::vector<std::string>{"C:\\IN\\B.ZIP", "C:\\IN\\A.ZIP", "C:\\IN\\C.ZIP"}),
                Extracted(plat.batches[0]));
      EXPECT_TRUE(user.boxes.empty());
      Win().showNormal();  // an error box is owned by a window that is not minimised
      // The box comes before the drop's files are handled; once it is
      // closed, they are.
      user.while_open = [&](QMessageBox&) {
        Later([&] {
          ASSERT_EQ(2u, plat.batches.size());
          EXPECT_EQ(std::vector<std::string>{"C:\\IN\\A.ZIP"}, Extracted(plat.batches[1]));
          Win().close();
          // A window that has gone takes no drop.
          EXPECT_FALSE(Drop(Win(), {Url("IN/A.ZIP")}));
        });
      };
      EXPECT_TRUE(Drop(Win(), {QUrl("https://example.com/D.ZIP"), Url("IN/A.ZIP")}));
    });
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ((std::vector<Box>{{"ERROR",
                               "Only files on this computer can be dropped; left "
                               "out:\nhttps://example.com/D.ZIP",
                               QMessageBox::Critical, true}}),
            user.boxes);
  EXPECT_EQ(2u, plat.batches.size());
}

// Files named on the command line are one drop, right after the start-up.
TEST_F(DesktopTest, CommandLineFilesAreOneDropAfterTheStart) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/B.ZIP", "IN/A.ZIP"}) plat.WriteFile(name, test::Zip2());
  const int code = Start(
      [&] {
        ASSERT_EQ(1u, plat.batches.size());
        EXPECT_EQ((std::vector<std::string>{"C:\\IN\\B.ZIP", "C:\\IN\\A.ZIP"}),
                  Extracted(plat.batches[0]));
        EXPECT_TRUE(Win().isMinimized());
        // The lock of the start went with that drop: the next drop, of
        // this program or of another, can take it.
        EXPECT_EQ(-1, plat.LockDescriptor());
        Win().close();
      },
      {plat.Host("IN/B.ZIP"), plat.Host("IN/A.ZIP")});
  EXPECT_EQ(0, code);
}

// "Read Vorlanx.Cfg": the dialog as asked for, starting from the file in
// use; the chosen file is named in the caption and read; after a cancel the
// file in use is read once more. Neither the process's nor DOS's current
// directory moves, wherever the dialog went.
TEST_F(DesktopTest, ReadConfigurationCommandAcceptedAndCancelled) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("OTHER/B.CFG", "LHA ARCHIVE\r\n");
  const std::string first = plat.Host("VORLANX.CFG");
  const std::string other = plat.Host("OTHER/B.CFG");
  const fs::path cwd = fs::current_path();
  const int code = Start([&] {
    fs::create_directories(plat.Host("IN"));
    ASSERT_TRUE(plat.ChangeDir("\\IN"));
    std::vector<std::string> started_with;
    user.on_dialog = [&](QFileDialog& dialog) {
      EXPECT_EQ("Choose a File", dialog.windowTitle().toStdString());
      EXPECT_EQ((QStringList{"Config Files (*.CFG)", "All Files (*.*)"}), dialog.nameFilters());
      EXPECT_EQ("Config Files (*.CFG)", dialog.selectedNameFilter().toStdString());
      EXPECT_EQ(QFileDialog::ExistingFile, dialog.fileMode());
      started_with.push_back(dialog.selectedFiles().value(0).toStdString());
      dialog.setDirectory(QString::fromStdString(plat.Host("OTHER")));
      dialog.selectFile(QString::fromStdString(other));
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    };
    MenuCommand(Win(), "Read Vorlanx.Cfg")->trigger();
    EXPECT_EQ("Vorlanx Using File: " + other, Win().windowTitle().toStdString());
    EXPECT_EQ(other, run.settings.config_file);
    EXPECT_EQ(LHA, run.settings.target);

    // Cancelled: the same file is read again, as it now stands.
    plat.WriteFile("OTHER/B.CFG", "ZOO ARCHIVE\r\n");
    user.on_dialog = [&](QFileDialog& dialog) {
      started_with.push_back(dialog.selectedFiles().value(0).toStdString());
      dialog.reject();
    };
    const std::size_t captions = plat.captions.size();
    MenuCommand(Win(), "Read Vorlanx.Cfg")->trigger();
    EXPECT_EQ(std::vector<std::string>{"Vorlanx Using File: " + other},
              std::vector<std::string>(plat.captions.begin() + captions, plat.captions.end()));
    EXPECT_EQ(other, run.settings.config_file);
    EXPECT_EQ(ZOO, run.settings.target);

    EXPECT_EQ((std::vector<std::string>{first, other}), started_with);
    EXPECT_EQ(2, user.dialogs);
    EXPECT_EQ(cwd, fs::current_path());
    EXPECT_EQ("C:\\IN", plat.FileSystem().CurrentDirectory());
    EXPECT_TRUE(user.boxes.empty());
    Win().close();
  });
  EXPECT_EQ(0, code);
}

// "Help" shows its note and changes nothing; any other command does
// nothing at all.
TEST_F(DesktopTest, HelpAndOtherCommands) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  const int code = Start([&] {
    const std::size_t captions = plat.captions.size();
    MenuCommand(Win(), "Help")->trigger();
    EXPECT_EQ((std::vector<Box>{{"Note:", "Please read the documentation: VORLANXW.WRI",
                                 QMessageBox::NoIcon, false}}),
              user.boxes);
    for (int id : {0, 136, 139, 999}) shell.OnCommand(id);
    EXPECT_EQ(1u, user.boxes.size());
    EXPECT_EQ(0, user.dialogs);
    EXPECT_EQ(captions, plat.captions.size());
    EXPECT_EQ(ARJ, run.settings.target);
    Win().close();
  });
  EXPECT_EQ(0, code);
}

// Closing the window tidies the work directories: files left in the error
// or the virus directory, or in both, give the one box "There are errors";
// with none, no box and all four directories are gone. The exit code is 0.
TEST_F(DesktopTest, ClosingTidiesAndWarnsOnce) {
  const Box warning{"There are errors",
                    "Check your log file or look in the\nNewly created VORLANX\\ERROR and/or "
                    "VORLANX\\VIRUS",
                    QMessageBox::NoIcon, false};
  const struct {
    const char* name;
    std::vector<std::string> left;
  } cases[] = {
      {"virus", {"VORLANX/VIRUS/A.ZIP"}},
      {"error", {"VORLANX/ERROR/A.ZIP"}},
      {"both", {"VORLANX/VIRUS/A.ZIP", "VORLANX/ERROR/B.ZIP"}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowedPlatform drive;
    vorlanx::Run on{drive};
    Shell program{on, drive.window};
    user.boxes.clear();
    drive.WriteFile("VORLANX.CFG", kToArj);
    for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS"}) {
      fs::create_directories(drive.Host(dir));
    }
    for (const std::string& file : c.left) drive.WriteFile(file, "left");
    drive.window.in_loop = [&] { drive.window.Widget()->close(); };
    EXPECT_EQ(0, program.Start());
    EXPECT_EQ(c.left.empty() ? std::vector<Box>{} : std::vector<Box>{warning}, user.boxes);
    for (const std::string& file : c.left) EXPECT_EQ("left", drive.ReadFile(file));
    if (c.left.empty()) {
      for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS", "VORLANX"}) {
        EXPECT_FALSE(fs::exists(drive.Host(dir))) << dir;
      }
    }
  }
}

// Closing while a started batch still runs leaves its folders to it and
// says so in one box, instead of warning about its error directory.
TEST_F(DesktopTest, ClosingWhileTheBatchRuns) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("VORLANX/ERROR/A.ZIP", "left");
  fs::create_directories(plat.Host("QUIBTMP/1"));
  plat.WriteFile("THEBATCH.BAT", "");
  // A batch started after the program's start: its runner holds the lock
  // on the batch file.
  int runner = -1;
  const int code = Start([&] {
    runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
    ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
    Win().close();
  });
  ::close(runner);
  EXPECT_EQ(0, code);
  ASSERT_EQ(1u, user.boxes.size());
  EXPECT_EQ("The batch is still running", user.boxes[0].title);
  EXPECT_TRUE(fs::exists(plat.Host("QUIBTMP/1")));
  EXPECT_EQ("left", plat.ReadFile("VORLANX/ERROR/A.ZIP"));
}

// Started while a batch runs, the program says so in one box and ends
// with 1 before its window is shown: the batch's log keeps every line it
// had, among them those that say where a held original came from.
TEST_F(DesktopTest, StartWhileABatchRunsKeepsItsLog) {
  plat.WriteFile("VORLANX.CFG", std::string(kToArj) + "C:\\VORLANX.LOG LOG FILE LOCATION\r\n");
  {
    vorlanx::Run earlier{plat};
    earlier.settings.log_file = "C:\\VORLANX.LOG";
    WriteLogBanner(earlier);
    WriteLogLine(earlier, "Uncompressing C:\\IN\\DEMO.ZIP");
  }
  const std::string log = plat.ReadFile("VORLANX.LOG");
  ASSERT_NE(std::string::npos, log.find("Uncompressing C:\\IN\\DEMO.ZIP"));
  plat.WriteFile("THEBATCH.BAT", "");
  // The running batch's runner holds the lock on the batch file.
  const int runner = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  ASSERT_EQ(0, ::flock(runner, LOCK_EX | LOCK_NB));
  bool looped = false;
  const int code = Start([&] {
    looped = true;
    Win().close();
  });
  ::close(runner);
  EXPECT_EQ(1, code);
  EXPECT_FALSE(looped);
  EXPECT_FALSE(Win().isVisible());
  EXPECT_EQ(log, plat.ReadFile("VORLANX.LOG"));
  ASSERT_EQ(1u, user.boxes.size());
  EXPECT_EQ("Error", user.boxes[0].title);
  EXPECT_EQ("A conversion batch is still running; drop the files again when it has ended",
            user.boxes[0].text);
  EXPECT_EQ(QMessageBox::Critical, user.boxes[0].icon);
}

// A drop that comes while another drop's box is open waits for that drop
// to end: the first batch holds only the first drop's files, and the
// second drop then writes its own.
TEST_F(DesktopTest, SecondDropDuringADropsBoxWaits) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/A.ZIP", "IN/B.ZIP"}) plat.WriteFile(name, test::Zip2());
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  std::ofstream(outside + "/X.ZIP") << test::Zip2();
  bool second_sent = false;
  user.while_open = [&](QMessageBox&) {
    if (second_sent) return;
    second_sent = true;
    EXPECT_TRUE(Drop(Win(), {Url("IN/B.ZIP")}));
    QCoreApplication::processEvents();  // the second drop is delivered while the box is open
    EXPECT_TRUE(plat.batches.empty());
    Later([&] { Win().close(); });  // once both drops have ended
  };
  const int code = Start([&] {
    Win().showNormal();
    EXPECT_TRUE(Drop(
        Win(), {QUrl::fromLocalFile(QString::fromStdString(outside + "/X.ZIP")), Url("IN/A.ZIP")}));
  });
  ASSERT_EQ(2u, plat.batches.size());
  EXPECT_EQ(std::vector<std::string>{"C:\\IN\\A.ZIP"}, Extracted(plat.batches[0]));
  EXPECT_EQ(std::vector<std::string>{"C:\\IN\\B.ZIP"}, Extracted(plat.batches[1]));
  fs::remove_all(outside);
  EXPECT_EQ(0, code);
  EXPECT_TRUE(second_sent);
  ASSERT_EQ(1u, user.boxes.size());
  EXPECT_EQ("ERROR", user.boxes[0].title);
  EXPECT_EQ(QMessageBox::Critical, user.boxes[0].icon);
}

// The window closed while a drop's box is open: the drop runs to its end
// and starts its batch, and the clean-up and the end follow it.
TEST_F(DesktopTest, ClosingDuringADropWaitsForIt) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("IN/A", test::Zip2());  // no extension: skipped with a box
  plat.WriteFile("IN/B.ZIP", test::Zip2());
  user.while_open = [&](QMessageBox&) { Win().close(); };
  const int code = Start([&] {
    Win().showNormal();
    Drop(Win(), {Url("IN/A"), Url("IN/B.ZIP")});
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ((std::vector<std::string>{"batch", "quit"}), plat.window.events);
  ASSERT_EQ(1u, plat.batches.size());
  EXPECT_EQ(std::vector<std::string>{"C:\\IN\\B.ZIP"}, Extracted(plat.batches[0]));
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
}

// A window system that cannot make the window: the program ends at once
// with 1, before any configuration or log.
TEST(DesktopNoWindow, EndsWithOne) {
  class NoWindow : public Window {
   public:
    bool Create(WindowEvents&) override { return false; }
    void AcceptDrops(bool) override {}
    void Show(bool) override {}
    std::string OpenUserGuide() override { return {}; }
    void Redraw() override {}
    std::string ChooseFile(const FileDialogRequest&) override { return {}; }
    int RunEventLoop() override { return 99; }
    void Quit(int) override {}
  };
  test::TestPlatform plat;
  vorlanx::Run run{plat};
  NoWindow window;
  Shell shell{run, window};
  EXPECT_EQ(1, shell.Start({"/X.ZIP"}));
  EXPECT_TRUE(plat.messages.empty());
  EXPECT_TRUE(plat.captions.empty());
  EXPECT_EQ(0, plat.starts);
  EXPECT_FALSE(fs::exists(plat.Host("VORLANX.LOG")));
}

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The window is never shown on a screen: Qt's offscreen platform serves.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
