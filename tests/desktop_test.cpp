// The desktop program through Qt's own event paths, on Qt's offscreen
// platform: the start-up, drops sent as drag-and-drop events, the menu's
// actions triggered, its message boxes and file dialog answered from the
// event loop as a user would answer them, and the results view read as the
// user sees it. DOSBox is stood in for by shell scripts that do to drive C:
// what a batch would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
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
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "core/log.h"
#include "desktop/desktop_platform.h"
#include "desktop/qt_window.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx {

// How a failed expectation shows a row.
void PrintTo(const ResultRow& r, std::ostream* os) {
  *os << "{\"" << r.file << "\", \"" << r.kind << "\", \"" << r.what << "\", "
      << static_cast<int>(r.outcome) << "}";
}

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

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

// Lets the event loop run until `done` holds, at most `limit`; whether it
// held.
bool WaitUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(30000)) {
  const auto end = steady_clock::now() + limit;
  while (!done()) {
    if (steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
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

  std::vector<Box> boxes;                       // every box seen, in order
  std::function<void(QFileDialog&)> on_dialog;  // answers a file dialog
  int dialogs = 0;                              // file dialogs seen

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      timer_.stop();
      boxes.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                       box->parentWidget() != nullptr});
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

// A folder of the test's own for drive C:, made before the platform on it.
struct Folder {
  std::string dir = test::MakeTemporaryDirectory("vorlanx-desktop");
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The desktop's own platform on a drive C: of the test's own, the DOS path
// C:\ARC, DOSBox stood in for by `host/dosbox` of the drive (see Runner);
// the configuration file is looked for in the drive's root and on
// `path_dirs`. Each batch is kept as it was at its start; unless `run`,
// none is started.
class Desktop : private Folder, public DesktopPlatform {
 public:
  Desktop() : DesktopPlatform({dir, "C:\\ARC", dir + "/host/dosbox", 0}) {
    Window().open_file = [this](const std::string& file) {
      opened.push_back(file);
      return open_answer;
    };
  }

  std::string Host(const std::string& relative) const { return dir + "/" + relative; }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // DOSBox's stand-in: a shell script run where DOSBox would run, in the
  // drive's QUIBTMP; the archivers the batch names are there.
  void Runner(const std::string& script) {
    WriteFile("host/dosbox", "#!/bin/sh\ncd .. || exit 1\n" + script);
    fs::permissions(Host("host/dosbox"), fs::perms::owner_all);
    WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
    WriteFile("ARC/ARJ.EXE", test::DosExe());
    run = true;
  }

  std::string StartDirectory() override { return dir; }
  std::vector<std::string> PathDirectories() override { return path_dirs; }
  BatchStart StartBatch() override {
    batches.push_back(ReadFile("THEBATCH.BAT"));
    if (!run) return {BatchStart::Outcome::kNotStarted, {}};
    return DesktopPlatform::StartBatch();
  }
  void Notify(const std::string& title, const std::string& text) override {
    notes.push_back(title + ": " + text);
  }

  bool run = false;                    // batches are started (Runner)
  std::vector<std::string> batches;    // the batch file at each start
  std::vector<std::string> notes;      // the notifications, "title: text"
  std::vector<std::string> path_dirs;  // what PathDirectories() returns
  std::vector<std::string> opened;     // the files Help opened
  bool open_answer = true;             // whether opening one works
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

// The rows of the results view, as it shows them.
std::vector<ResultRow> Rows(ResultsView& view) {
  std::vector<ResultRow> rows;
  QTreeWidget& tree = view.Rows();
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree.topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                    item->text(2).toStdString(),
                    static_cast<Outcome>(item->data(0, Qt::UserRole).toInt())});
  }
  return rows;
}

// True when a child process of this one is a zombie: ended, not reaped.
bool ZombieChild() {
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::stringstream rest(line.substr(close + 1));
    std::string state, ppid;
    rest >> state >> ppid;
    if (ppid == self && state == "Z") return true;
  }
  return false;
}

// Starts `program` on `window` with `files` on its command line; `in_loop`
// runs once its event loop runs (the window shown, no box open), and should
// close the window. The exit code.
int StartProgram(Shell& program, QtWindow& window, const std::function<void()>& in_loop,
                 const std::vector<std::string>& files = {}, bool minimized = false) {
  QTimer once;
  QObject::connect(&once, &QTimer::timeout, [&] {
    if (!window.Widget() || !window.Widget()->isVisible() ||
        QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget()) {
      return;
    }
    once.stop();
    Step(in_loop);
  });
  once.start(0);
  return program.Start(files, minimized);
}

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    shell.ExpandDropsWith(
        [this](const std::vector<std::string>& dropped) { return plat.FilesOfDrop(dropped); });
  }
  int Start(const std::function<void()>& in_loop, const std::vector<std::string>& files = {}) {
    return StartProgram(shell, plat.Window(), in_loop, files);
  }
  MainWindow& Win() { return *plat.Window().Widget(); }
  ResultsView& View() { return plat.Window().View(); }
  QUrl Url(const std::string& relative) { return QUrl::fromLocalFile(plat.Host(relative).c_str()); }
  // Waits until the drops have ended (the menu's commands are back) and
  // no batch is followed any more.
  bool Idle() {
    QCoreApplication::processEvents();  // a drop posted begins
    return WaitUntil([&] { return MenuCommand(Win(), "Help")->isEnabled() && !plat.Following(); });
  }

  Desktop plat;
  vorlanx::Run run{plat};
  Shell shell{run, plat.Window()};
  User user;
};

constexpr char kDefaultsNote[] =
    "Could not find VORLANX.CFG in your path\n               Will use defaults";

// Without a configuration file: the defaults' note (no owner, no icon), a
// caption that says the built-in settings are used; a small restored
// window (minimised with --minimized) taking drops, with the hint in its
// white client area, the menu bar of plain commands, the icon; closing
// ends the program with 0.
TEST_F(DesktopTest, StartWithoutConfigurationFile) {
  for (const bool minimized : {false, true}) {
    SCOPED_TRACE(minimized ? "--minimized" : "restored");
    Desktop drive;
    vorlanx::Run on{drive};
    Shell program{on, drive.Window()};
    user.boxes.clear();
    MainWindow* win = nullptr;
    EXPECT_EQ(0, StartProgram(
                     program, drive.Window(),
                     [&] {
                       win = drive.Window().Widget();
                       EXPECT_EQ(minimized, win->isMinimized());
                       EXPECT_TRUE(win->isVisible());
                       EXPECT_TRUE(win->acceptDrops());
                       win->close();
                     },
                     {}, minimized));
    ASSERT_NE(nullptr, win);
    EXPECT_EQ((std::vector<Box>{{"Note", kDefaultsNote, QMessageBox::NoIcon, false}}), user.boxes);
    EXPECT_EQ("Vorlanx: no VORLANX.CFG found, the built-in settings are in use",
              win->windowTitle().toStdString());
    EXPECT_LE(win->width(), 800);
    EXPECT_TRUE(drive.Window().View().ShowsHint());
    QStringList texts;
    for (QAction* action : win->menuBar()->actions()) {
      texts << action->text();
      EXPECT_EQ(nullptr, action->menu()) << action->text().toStdString();
    }
    EXPECT_EQ((QStringList{"Read Vorlanx.Cfg", "Help", "Clear list"}), texts);
    EXPECT_FALSE(win->menuBar()->isNativeMenuBar());
    EXPECT_EQ(QColor(Qt::white), win->centralWidget()->palette().color(QPalette::Window));
    EXPECT_EQ("C:\\VORLANX.CFG", on.settings.config_file);
    EXPECT_NE(std::string::npos, drive.ReadFile("VORLANX.LOG").find(" VORLANX "));  // the banner
    if (minimized) continue;
    const QImage icon = win->windowIcon().pixmap(32, 32).toImage();
    EXPECT_EQ(QSize(32, 32), icon.size());
    std::set<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        if (qAlpha(icon.pixel(x, y)) == 255) colours.insert(icon.pixel(x, y));
      }
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(colours.size(), 1u);
  }
}

// A configuration file on the PATH names itself in the caption, before it
// is read, and is read; no box.
TEST_F(DesktopTest, StartWithConfigurationFileOnThePath) {
  plat.path_dirs = {plat.Host("BIN")};
  plat.WriteFile("BIN/VORLANX.CFG", "LHA ARCHIVE\r\n");
  const std::string cfg = plat.Host("BIN/VORLANX.CFG");
  const int code = Start([&] {
    EXPECT_EQ("Vorlanx Using File: " + cfg, Win().windowTitle().toStdString());
    EXPECT_FALSE(Win().isMinimized());
    Win().close();
  });
  EXPECT_EQ(0, code);
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(cfg, run.settings.config_file);
  EXPECT_EQ(LHA, run.settings.target);
}

// A mixed drop: one row per dropped file, in the order of the drop, with
// its kind and what was decided and why; what the drop said about a file
// is that file's reason, in its row, and no box is shown for any of them.
TEST_F(DesktopTest, MixedDropFillsTheRows) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  const std::string outside = test::MakeTemporaryDirectory("vorlanx-outside");
  std::ofstream(outside + "/X.ZIP") << test::Zip2();
  struct Case {
    std::string file;   // under drive C:, or a host path or URL
    std::string bytes;  // written there, unless empty
    std::string kind;   // the row's kind
    std::string what;   // what its row says, up to its end
    Outcome outcome;
  };
  const Case cases[] = {
      {"IN/GOOD.ZIP", test::Zip2(), "PKZIP2", "goes into the batch: to ARJ, as C:\\IN\\GOOD.ARJ",
       Outcome::kGoes},
      {"IN/README.TXT", "plain text\r\n", "", "skipped: not an archive of a kind Vorlanx knows",
       Outcome::kSkipped},
      {"IN/OLD.ARJ", test::ArjStart(), "ARJ",
       "skipped: kind not on the CONVERT line of VORLANX.CFG", Outcome::kSkipped},
      {"IN/NOEXT", test::Zip2(), "PKZIP2",
       "skipped: Could not convert C:\\IN\\NOEXT: its name has no extension", Outcome::kSkipped},
      {"IN/TAKEN.ZIP", test::Zip2(), "PKZIP2",
       "skipped: Could not convert C:\\IN\\TAKEN.ZIP: its new archive C:\\IN\\TAKEN.ARJ exists "
       "already",
       Outcome::kSkipped},
      {outside + "/X.ZIP", "", "",
       "skipped: Could not use " + outside + "/X.ZIP: ", Outcome::kSkipped},
      {"https://example.com/D.ZIP", "", "",
       "skipped: not a file on this computer; only local files can be dropped", Outcome::kSkipped},
  };
  plat.WriteFile("IN/TAKEN.ARJ", "in the way");
  QList<QUrl> urls;
  for (const Case& c : cases) {
    if (!c.bytes.empty()) plat.WriteFile(c.file, c.bytes);
    urls << (c.file.find(':') != std::string::npos ? QUrl(QString::fromStdString(c.file))
             : c.file[0] == '/' ? QUrl::fromLocalFile(QString::fromStdString(c.file))
                                : Url(c.file));
  }
  const int code = Start([&] {
    EXPECT_TRUE(Drop(Win(), urls));
    ASSERT_TRUE(Idle());
    const std::vector<ResultRow> rows = Rows(View());
    ASSERT_EQ(std::size(cases), rows.size());
    // The URL's row comes at once, the files' as the drop handles them.
    std::vector<const Case*> order;
    order.push_back(&cases[std::size(cases) - 1]);
    for (std::size_t i = 0; i + 1 < std::size(cases); ++i) order.push_back(&cases[i]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Case& c = *order[i];
      SCOPED_TRACE(c.file);
      const std::string file = c.bytes.empty() ? c.file : plat.Host(c.file);
      EXPECT_EQ(file, rows[i].file);
      EXPECT_EQ(c.kind, rows[i].kind);
      EXPECT_EQ(c.what, rows[i].what.substr(0, c.what.size())) << rows[i].what;
      EXPECT_EQ(c.outcome, rows[i].outcome);
    }
    EXPECT_EQ("6 of 6 dropped files looked at: 1 go into the batch, 5 skipped",
              View().DropLine().text().toStdString());
    ASSERT_EQ(1u, plat.batches.size());
    EXPECT_EQ(std::vector<std::string>{"C:\\IN\\GOOD.ZIP"}, Extracted(plat.batches[0]));
    // Rows stay until the user clears them.
    MenuCommand(Win(), "Clear list")->trigger();
    EXPECT_TRUE(Rows(View()).empty());
    EXPECT_TRUE(View().ShowsHint());
    Win().close();
  });
  fs::remove_all(outside);
  EXPECT_EQ(0, code);
  EXPECT_TRUE(user.boxes.empty());
}

// The batch followed to its end: DOSBox's stand-in converts the first
// archive, fails the second (its original moved into its group of ERROR,
// which the window moves up into ERROR at the end) and stops while the
// third is held aside. While it runs the window tells which
// archive it is at and takes events; at its end each archive's row says
// what became of it, the caption and a notification count them, and no
// zombie is left.
TEST_F(DesktopTest, BatchStandInConvertsFailsAndHolds) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/A.ZIP", "IN/B.ZIP", "IN/C.ZIP"}) plat.WriteFile(name, test::Zip2());
  plat.Runner(
      "mkdir -p QUIBTMP/1\n"
      "while [ ! -e go ]; do sleep 0.02; done\n"
      "printf 'new' > IN/A.ARJ && rm IN/A.ZIP\n"
      "mkdir -p VORLANX/ERROR/0 && mv IN/B.ZIP VORLANX/ERROR/0/B.ZIP\n"
      "mkdir -p VORLANX/3 && mv IN/C.ZIP VORLANX/3/C.ZIP\n");
  const std::string cfg = plat.Host("VORLANX.CFG");
  const int code = Start([&] {
    EXPECT_TRUE(Drop(Win(), {Url("IN/A.ZIP"), Url("IN/B.ZIP"), Url("IN/C.ZIP")}));
    ASSERT_TRUE(WaitUntil([&] {
      return View().BatchLine().text().startsWith("archive 1 of 3 C:\\IN\\A.ZIP");
    })) << View().BatchLine().text().toStdString();
    EXPECT_TRUE(plat.Following());
    plat.WriteFile("go", "");
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(ZombieChild());
    const std::vector<ResultRow> rows = Rows(View());
    const std::vector<ResultRow> expected = {
        // The stand-in batch writes no check report: the checks are on, and
        // nothing says the conversion was verified.
        {plat.Host("IN/A.ZIP"), "PKZIP2", "converted to ARJ: C:\\IN\\A.ARJ (not verified)",
         Outcome::kConverted},
        {plat.Host("IN/B.ZIP"), "PKZIP2",
         "moved to C:\\VORLANX\\ERROR\\B.ZIP: a step of its conversion failed, see the log",
         Outcome::kError},
        {plat.Host("IN/C.ZIP"), "PKZIP2",
         "held aside as C:\\VORLANX\\3\\C.ZIP: the batch stopped in between; move it back before "
         "the next drop",
         Outcome::kHeld},
    };
    EXPECT_EQ(expected, rows);
    EXPECT_EQ(
        "The batch has ended: 1 converted, 1 moved to ERROR, 0 moved to VIRUS, 1 held, 0 "
        "untouched",
        View().BatchLine().text().toStdString());
    EXPECT_EQ("Vorlanx Using File: " + cfg + " - 1 of 3 archives converted, 2 not converted",
              Win().windowTitle().toStdString());
    EXPECT_EQ(
        std::vector<std::string>{
            "Vorlanx: the batch has ended: 1 of 3 archives converted, 2 not converted"},
        plat.notes);
    Win().close();
  });
  EXPECT_EQ(0, code);
  // Closing tidied up and told of what was moved aside and held.
  ASSERT_EQ(2u, user.boxes.size());
  EXPECT_EQ("There are errors", user.boxes[0].title);
  EXPECT_EQ("Archives held aside", user.boxes[1].title);
}

// Files dropped together reach one batch in the order of the drop; a drop
// that comes while another is handled waits for it and writes a batch of
// its own.
TEST_F(DesktopTest, DropsReachTheirBatchesInOrder) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/B.ZIP", "IN/A.ZIP", "IN/C.ZIP"}) plat.WriteFile(name, test::Zip2());
  const int code = Start([&] {
    EXPECT_TRUE(Drop(Win(), {Url("IN/B.ZIP"), Url("IN/A.ZIP"), Url("IN/C.ZIP")}));
    QCoreApplication::processEvents();  // the first drop begins
    EXPECT_TRUE(Drop(Win(), {Url("IN/A.ZIP")}));
    ASSERT_TRUE(Idle());
    ASSERT_EQ(2u, plat.batches.size());
    EXPECT_EQ((std::vector<std::string>{"C:\\IN\\B.ZIP", "C:\\IN\\A.ZIP", "C:\\IN\\C.ZIP"}),
              Extracted(plat.batches[0]));
    EXPECT_EQ(std::vector<std::string>{"C:\\IN\\A.ZIP"}, Extracted(plat.batches[1]));
    EXPECT_EQ(4u, Rows(View()).size());  // the first drop's rows stay
    Win().close();
    // A window that has gone takes no drop.
    EXPECT_FALSE(Drop(Win(), {Url("IN/A.ZIP")}));
  });
  EXPECT_EQ(0, code);
  EXPECT_TRUE(user.boxes.empty());
}

// A folder dropped with a file brings in the files under it, in name
// order, as one drop with that file; each gets its row.
TEST_F(DesktopTest, FolderDropBringsInItsFilesInNameOrder) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/SUB/B.ZIP", "IN/A.ZIP", "IN/C.ZIP", "X.ZIP"}) {
    plat.WriteFile(name, test::Zip2());
  }
  plat.WriteFile("IN/NOTES.TXT", "notes\r\n");
  const int code = Start([&] {
    EXPECT_TRUE(Drop(Win(), {Url("IN"), Url("X.ZIP")}));
    ASSERT_TRUE(Idle());
    std::vector<std::string> files;
    for (const ResultRow& row : Rows(View())) files.push_back(row.file);
    EXPECT_EQ((std::vector<std::string>{plat.Host("IN/A.ZIP"), plat.Host("IN/C.ZIP"),
                                        plat.Host("IN/NOTES.TXT"), plat.Host("IN/SUB/B.ZIP"),
                                        plat.Host("X.ZIP")}),
              files);
    ASSERT_EQ(1u, plat.batches.size());
    EXPECT_EQ((std::vector<std::string>{"C:\\IN\\A.ZIP", "C:\\IN\\C.ZIP", "C:\\IN\\SUB\\B.ZIP",
                                        "C:\\X.ZIP"}),
              Extracted(plat.batches[0]));
    EXPECT_EQ("5 of 5 dropped files looked at: 4 go into the batch, 1 skipped",
              View().DropLine().text().toStdString());
    Win().close();
  });
  EXPECT_EQ(0, code);
  EXPECT_TRUE(user.boxes.empty());
}

// Files named on the command line are one drop, right after the start-up,
// which gives the start's lock up at its end.
TEST_F(DesktopTest, CommandLineFilesAreOneDropAfterTheStart) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  for (const char* name : {"IN/B.ZIP", "IN/A.ZIP"}) plat.WriteFile(name, test::Zip2());
  const int code = Start(
      [&] {
        ASSERT_TRUE(Idle());
        ASSERT_EQ(1u, plat.batches.size());
        EXPECT_EQ((std::vector<std::string>{"C:\\IN\\B.ZIP", "C:\\IN\\A.ZIP"}),
                  Extracted(plat.batches[0]));
        EXPECT_EQ(2u, Rows(View()).size());
        EXPECT_EQ(-1, plat.LockDescriptor());
        Win().close();
      },
      {plat.Host("IN/B.ZIP"), plat.Host("IN/A.ZIP")});
  EXPECT_EQ(0, code);
}

// A drop of 20,000 files is handled beside the window: it answers events
// all along, and a close answered within a tenth of a second stops the
// drop, which leaves an empty batch file, starts nothing and gives the
// lock up.
TEST_F(DesktopTest, LargeDropKeepsTheWindowAnsweringAndStopsOnClose) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.Runner("touch ran\n");
  const std::string zip = test::Zip2();
  std::vector<std::string> files;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "IN/" + std::to_string(i / 1000) + "/F" + std::to_string(i) + ".ZIP";
    plat.WriteFile(name, zip);
    files.push_back(plat.Host(name));
  }
  // From elsewhere, as a window manager and the desktop would: once the
  // drop is under way, events that the window must take, then a close.
  std::atomic<long> slowest{0};
  std::atomic<long> close_answer{-1};
  std::thread elsewhere([&] {
    const auto started = steady_clock::now();
    while (plat.Window().Feed().Done() < 100) {
      if (steady_clock::now() - started > std::chrono::seconds(60)) break;
      std::this_thread::sleep_for(milliseconds(1));
    }
    const auto answered = [](steady_clock::time_point posted) {
      return static_cast<long>(
          std::chrono::duration_cast<milliseconds>(steady_clock::now() - posted).count());
    };
    for (int i = 0; i < 10; ++i) {
      const auto posted = steady_clock::now();
      QMetaObject::invokeMethod(
          qApp, [&, posted] { slowest = std::max(slowest.load(), answered(posted)); },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(milliseconds(10));
    }
    const auto posted = steady_clock::now();
    QMetaObject::invokeMethod(
        qApp,
        [&, posted] {
          plat.Window().Widget()->close();
          close_answer = answered(posted);
        },
        Qt::QueuedConnection);
  });
  const int code = Start([] {}, files);
  elsewhere.join();
  EXPECT_EQ(0, code);
  EXPECT_LT(slowest, 100);
  EXPECT_GE(close_answer, 0);
  EXPECT_LT(close_answer, 100);
  EXPECT_LT(plat.Window().Feed().Done(), files.size());
  EXPECT_TRUE(plat.batches.empty());
  EXPECT_EQ(0u, plat.ReadFile("THEBATCH.BAT").size());
  EXPECT_FALSE(fs::exists(plat.Host("ran")));
  EXPECT_FALSE(fs::exists(plat.Host("QUIBTMP")));
  const int fd = ::open(plat.Host("THEBATCH.BAT").c_str(), O_RDONLY);
  EXPECT_EQ(0, ::flock(fd, LOCK_EX | LOCK_NB));
  ::close(fd);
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
    MenuCommand(Win(), "Read Vorlanx.Cfg")->trigger();
    EXPECT_EQ("Vorlanx Using File: " + other, Win().windowTitle().toStdString());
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

// "Help" opens the user guide in the desktop's viewer, without a box; when
// the viewer cannot open it, a note names the file. Any other command does
// nothing at all.
TEST_F(DesktopTest, HelpOpensTheUserGuide) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  const std::string guide = UserGuideFile();
  ASSERT_TRUE(fs::exists(guide)) << guide;
  const int code = Start([&] {
    for (const bool opens : {true, false}) {
      SCOPED_TRACE(opens ? "opened" : "not opened");
      user.boxes.clear();
      plat.open_answer = opens;
      MenuCommand(Win(), "Help")->trigger();
      EXPECT_EQ(guide, plat.opened.back());
      if (opens) {
        EXPECT_TRUE(user.boxes.empty());
      } else {
        ASSERT_EQ(1u, user.boxes.size());
        EXPECT_EQ("User guide", user.boxes[0].title);
        EXPECT_NE(std::string::npos, user.boxes[0].text.find(guide)) << user.boxes[0].text;
      }
    }
    user.boxes.clear();
    for (int id : {0, 136, 139, 999}) shell.OnCommand(id);
    EXPECT_TRUE(user.boxes.empty());
    EXPECT_EQ(2u, plat.opened.size());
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
    Desktop drive;
    vorlanx::Run on{drive};
    Shell program{on, drive.Window()};
    user.boxes.clear();
    drive.WriteFile("VORLANX.CFG", kToArj);
    for (const char* dir : {"QUIBTMP", "VORLANX/ERROR", "VORLANX/VIRUS"}) {
      fs::create_directories(drive.Host(dir));
    }
    for (const std::string& file : c.left) drive.WriteFile(file, "left");
    EXPECT_EQ(0, StartProgram(program, drive.Window(), [&] { drive.Window().Widget()->close(); }));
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
  const int code = shell.Start();
  ::close(runner);
  EXPECT_EQ(1, code);
  EXPECT_FALSE(Win().isVisible());
  EXPECT_EQ(log, plat.ReadFile("VORLANX.LOG"));
  ASSERT_EQ(1u, user.boxes.size());
  EXPECT_EQ("Error", user.boxes[0].title);
  EXPECT_EQ("A conversion batch is still running; drop the files again when it has ended",
            user.boxes[0].text);
  EXPECT_EQ(QMessageBox::Critical, user.boxes[0].icon);
}

// A window system that cannot make the window: the program ends at once
// with 1, before any configuration or log.
TEST(DesktopNoWindow, EndsWithOne) {
  class NoWindow : public Window {
   public:
    bool Create(WindowEvents&) override { return false; }
    void AcceptDrops(bool) override {}
    void Show(bool) override {}
    void Redraw() override {}
    std::string ChooseFile(const FileDialogRequest&) override { return {}; }
    std::string OpenUserGuide() override { return {}; }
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
