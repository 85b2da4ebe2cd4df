// The Win32 window through the window system's own paths: drops posted to
// it as Explorer posts them (WM_DROPFILES with a DROPFILES block), its menu
// commands sent as a click sends them, its boxes and file dialog answered
// from another thread as a user would answer them, and the results list
// read as the user sees it. A screenshot of the window after a drop is
// saved in the build folder. Runs under Wine on an X server of Xvfb's.
#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "core/run.h"
#include "tests/support/samples.h"
#include "win32/wide_text.h"
#include "win32/win32_platform.h"
#include "win32/win32_window.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Under Wine everything is slower than on Windows: generous limits, and a
// failure says what was waited for.
constexpr milliseconds kPatience{60000};

// Lets the window's messages through until `done` holds, at most `limit`;
// whether it held.
bool WaitUntil(const std::function<bool()>& done, milliseconds limit = kPatience) {
  const auto end = steady_clock::now() + limit;
  while (!done()) {
    if (steady_clock::now() > end) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

std::string TextOf(HWND w) {
  const int n = GetWindowTextLengthW(w);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(w, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return Utf8(text);
}

// A box or dialog as the user saw it.
struct Seen {
  std::string title;
  std::string text;  // its static texts, one a line
  bool owned;        // it has the main window as its owner
  DWORD thread;      // the thread that shows it
};

// What the boxes said, for a failure's message.
std::string Said(const std::vector<Seen>& boxes) {
  std::string said = "boxes seen:";
  for (const Seen& box : boxes) ((said += "\n  ") += box.title + ": ") += box.text;
  return said;
}

// Answers this program's boxes and dialogs from a thread of its own, as a
// user would: every box (and file dialog) is recorded, a box is closed
// with OK, a file dialog cancelled.
class User {
 public:
  explicit User(const std::function<HWND()>& main_window) : main_(main_window) {
    thread_ = std::thread([this] {
      while (!stop_) {
        EnumWindows(&User::Look, reinterpret_cast<LPARAM>(this));
        std::this_thread::sleep_for(milliseconds(20));
      }
    });
  }
  ~User() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Seen> Boxes() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return seen_;
  }
  void Forget() {
    const std::lock_guard<std::mutex> hold(mutex_);
    seen_.clear();
  }

 private:
  static BOOL CALLBACK Look(HWND w, LPARAM self_param) {
    auto* self = reinterpret_cast<User*>(self_param);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::wcscmp(cls, L"#32770") != 0 ||
        self->answered_.count(w)) {
      return TRUE;
    }
    self->answered_.insert(w);
    Seen seen{TextOf(w),
              {},
              GetWindow(w, GW_OWNER) == self->main_(),
              GetWindowThreadProcessId(w, nullptr)};
    EnumChildWindows(
        w,
        [](HWND child, LPARAM text_param) -> BOOL {
          wchar_t child_cls[64] = {};
          GetClassNameW(child, child_cls, 64);
          const std::string text = TextOf(child);
          if (_wcsicmp(child_cls, L"Static") == 0 && !text.empty()) {
            auto& all = *reinterpret_cast<std::string*>(text_param);
            (all += all.empty() ? "" : "\n") += text;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen.text));
    {
      const std::lock_guard<std::mutex> hold(self->mutex_);
      self->seen_.push_back(seen);
    }
    PostMessageW(w, WM_COMMAND, seen.title == "Choose a File" ? IDCANCEL : IDOK, 0);
    return TRUE;
  }

  std::function<HWND()> main_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Seen> seen_;   // every box seen, in order
  std::set<HWND> answered_;  // on the user's thread only
};

// A folder of the test's own for drive C:, made before the platform on it.
struct Folder {
  std::string dir = test::MakeTemporaryDirectory("vorlanx-window");
  ~Folder() {
    std::error_code ec;
    fs::remove_all(fs::path(Wide(dir)), ec);
  }
};

// The window's own platform on a drive C: of the test's own, the DOS path
// C:\ARC; the configuration file is looked for in the drive's root only.
// Each batch is kept as it was at its start; unless `run`, none is started,
// else DOSBox is played by `runner`, without the checks of conversions.
class Desktop : private Folder, public Win32Platform {
 public:
  explicit Desktop(const std::string& runner = "DOSBox.exe")
      : Win32Platform({dir, "C:\\ARC", runner, 0, false}) {
    Window().open_file = [this](const std::string& file) {
      opened.push_back(file);
      return open_answer;
    };
  }

  // The host path of `relative` (with '/' between its parts) as Explorer
  // writes it, with backslashes.
  std::string Host(const std::string& relative) const {
    return Utf8((fs::path(Wide(dir)) / fs::path(Wide(relative))).make_preferred().wstring());
  }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    const fs::path path(Wide(Host(relative)));
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(fs::path(Wide(Host(relative))), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  const std::string& Dir() const { return dir; }
  std::string StartDirectory() override { return dir; }
  std::vector<std::string> PathDirectories() override { return {}; }
  std::string UserConfigDirectory() override { return {}; }
  BatchStart StartBatch() override {
    batches.push_back(ReadFile("THEBATCH.BAT"));
    if (!run) return {BatchStart::Outcome::kNotStarted, {}};
    return Win32Platform::StartBatch();
  }

  bool run = false;                  // batches are started
  std::vector<std::string> batches;  // the batch file at each start
  std::vector<std::string> opened;   // the files Help opened
  bool open_answer = true;           // whether opening one works
};

// Converts ZIP archives to ARJ; no log.
constexpr char kToArj[] = "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\n";

// A drop as Explorer hands it over: a DROPFILES block of wide paths, each
// ended by a NUL, the list by another, in memory the receiver frees
// (DragFinish).
HGLOBAL DropOf(const std::vector<std::string>& files) {
  std::wstring list;
  for (const std::string& f : files) (list += Wide(f)) += L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  const HGLOBAL block = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  return block;
}

// The rows of the results list, as it shows them: file, kind, what.
std::vector<std::vector<std::string>> Rows(HWND list) {
  std::vector<std::vector<std::string>> rows;
  const int count = ListView_GetItemCount(list);
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> row;
    for (int column = 0; column < 3; ++column) {
      wchar_t text[1024] = {};
      ListView_GetItemText(list, i, column, text, 1024);
      row.push_back(Utf8(text));
    }
    rows.push_back(row);
  }
  return rows;
}

// The menu bar's commands: their texts and ids, and whether one opens a
// menu of its own.
struct MenuItem {
  std::string text;
  int id;
  bool has_menu;
  bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> MenuItems(HWND window) {
  std::vector<MenuItem> items;
  const HMENU bar = GetMenu(window);
  for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(bar, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    items.push_back(
        {Utf8(text), static_cast<int>(GetMenuItemID(bar, i)), GetSubMenu(bar, i) != nullptr});
  }
  return items;
}

// The window as drawn: a 24-bit picture, its rows from the bottom up.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgr;  // rows padded to 4 bytes
  std::set<COLORREF> Colours() const {
    std::set<COLORREF> colours;
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = &bgr[static_cast<std::size_t>(y * stride + x * 3)];
        colours.insert(RGB(p[2], p[1], p[0]));
      }
    }
    return colours;
  }
};

// The window as `draw` draws it into a picture of `width` by `height`.
Picture Draw(int width, int height, const std::function<void(HDC)>& draw) {
  Picture picture{width, height, {}};
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  draw(dc);
  GdiFlush();
  const auto* p = static_cast<const unsigned char*>(bits);
  picture.bgr.assign(p, p + static_cast<std::size_t>(((width * 3 + 3) & ~3) * height));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return picture;
}

// Draws the window into a picture: as it draws itself for printing
// (PrintWindow) where that draws anything, else as the screen shows it
// from its menu bar down (Wine's PrintWindow draws no child windows, and
// without a window manager no caption is drawn).
Picture Screenshot(HWND window) {
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT r{};
  GetWindowRect(window, &r);
  // PW_RENDERFULLCONTENT: the window's own drawing, on Windows 8.1 and later.
  constexpr UINT kFullContent = 2;
  Picture printed = Draw(r.right - r.left, r.bottom - r.top,
                         [&](HDC dc) { PrintWindow(window, dc, kFullContent); });
  if (printed.Colours().size() > 2) return printed;
  MENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  if (GetMenuBarInfo(window, OBJID_MENU, 0, &bar)) r.top = bar.rcBar.top;
  return Draw(r.right - r.left, r.bottom - r.top, [&](HDC dc) {
    const HDC screen = GetDC(nullptr);
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
  });
}

bool SaveBmp(const Picture& picture, const std::string& file) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = picture.width;
  info.biHeight = picture.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  BITMAPFILEHEADER head{};
  head.bfType = 0x4d42;  // "BM"
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = static_cast<DWORD>(head.bfOffBits + picture.bgr.size());
  std::ofstream out(fs::path(Wide(file)), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&head), sizeof head);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(picture.bgr.data()),
            static_cast<std::streamsize>(picture.bgr.size()));
  return static_cast<bool>(out);
}

COLORREF MarkColour(Outcome outcome) {
  const std::uint32_t rgb = LookOf(outcome).rgb;
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// True when a box or dialog of this thread is open: its messages run in
// the box's own loop then.
bool BoxOpen() {
  bool open = false;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM open_param) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (IsWindowVisible(w) && std::wcscmp(cls, L"#32770") == 0) {
          *reinterpret_cast<bool*>(open_param) = true;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&open));
  return open;
}

// What runs once the program's message loop runs with its window shown
// and no box open; it should close the window.
std::function<void()> g_in_loop;
Win32Window* g_window = nullptr;

void CALLBACK OnceInLoop(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND window = g_window ? g_window->Handle() : nullptr;
  if (!window || !IsWindowVisible(window) || BoxOpen()) return;
  KillTimer(nullptr, timer);
  const std::function<void()> in_loop = std::move(g_in_loop);
  in_loop();
  // A fatal failure closes the window, so that the program ends instead of
  // waiting for the rest of the test.
  if (::testing::Test::HasFatalFailure()) PostMessageW(window, WM_CLOSE, 0, 0);
}

class WindowTest : public ::testing::Test {
 protected:
  explicit WindowTest(const std::string& runner = "DOSBox.exe") : plat(runner) {
    shell.ExpandDropsWith(
        [this](const std::vector<std::string>& dropped) { return plat.FilesOfDrop(dropped); });
  }
  HWND Win() { return plat.Window().Handle(); }
  // Starts the program; `in_loop` runs once its message loop runs. The
  // exit code.
  int Start(std::function<void()> in_loop) {
    g_in_loop = std::move(in_loop);
    g_window = &plat.Window();
    // The window is made by the start; the timer waits for it to show.
    SetTimer(nullptr, 0, 20, &OnceInLoop);
    const int code = shell.Start({}, false);
    g_window = nullptr;
    if (!Win()) ADD_FAILURE() << "the window could not be made: has Wine an X display (xvfb-run)?";
    return code;
  }
  void Close() { PostMessageW(Win(), WM_CLOSE, 0, 0); }
  // Posts a drop of `files` and waits until the drops have ended (the
  // menu's commands are back); whether they ended in time.
  bool DropAndWait(const std::vector<std::string>& files) {
    PostMessageW(Win(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(files)), 0);
    WaitUntil([&] { return !plat.Window().CommandsEnabled(); }, milliseconds(2000));
    return WaitUntil([&] { return plat.Window().CommandsEnabled() && !plat.Following(); });
  }

  Desktop plat;
  vorlanx::Run run{plat};
  Shell shell{run, plat.Window()};
  User user{[this] { return Win(); }};
};

// A posted drop of an archive and a text file: a row for each, in the
// order of the drop, with its kind and what was decided; the line under
// the rows counts them, the archive's batch was written; the screenshot
// shows both rows' marks. Closing ends the program with 0.
TEST_F(WindowTest, PostedDropOfTwoFilesShowsTwoRows) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("IN/GOOD.ZIP", test::Zip2());
  plat.WriteFile("IN/README.TXT", "plain text\r\n");
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/ARJ.EXE", test::DosExe());
  const std::vector<std::string> files = {plat.Host("IN/GOOD.ZIP"), plat.Host("IN/README.TXT")};
  const int code = Start([&] {
    ASSERT_TRUE(DropAndWait(files))
        << "the drop of two files did not end within " << kPatience.count() << " ms";
    // The list shows a long path cut in its middle, its file name whole.
    std::vector<std::vector<std::string>> rows = Rows(plat.Window().View().List());
    ASSERT_EQ(2u, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string name = files[i].substr(files[i].rfind('\\'));
      EXPECT_TRUE(rows[i][0].ends_with(name)) << rows[i][0];
      EXPECT_EQ(files[i], plat.Window().View().Rows()[i].file);
      rows[i][0] = files[i];
    }
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {files[0], "PKZIP2", "goes into the batch: to ARJ, as C:\\IN\\GOOD.ARJ"},
                  {files[1], "", "skipped: not an archive of a kind Vorlanx knows"}}),
              rows);
    EXPECT_EQ("2 of 2 dropped files looked at: 1 go into the batch, 1 skipped",
              TextOf(plat.Window().View().DropLine()));
    EXPECT_TRUE(IsWindowVisible(plat.Window().View().List()));
    EXPECT_FALSE(IsWindowVisible(plat.Window().View().Progress()));

    const Picture picture = Screenshot(Win());
    const std::string shot = std::string(VORLANX_BUILD_DIR) + "/win32-window.bmp";
    EXPECT_TRUE(SaveBmp(picture, shot)) << shot;
    const std::set<COLORREF> colours = picture.Colours();
    EXPECT_TRUE(colours.count(MarkColour(Outcome::kGoes)))
        << "the archive's mark is not in the screenshot " << shot;
    EXPECT_TRUE(colours.count(MarkColour(Outcome::kSkipped)))
        << "the text file's mark is not in the screenshot " << shot;
    Close();
  });
  EXPECT_EQ(0, code) << Said(user.Boxes());
  EXPECT_TRUE(user.Boxes().empty()) << Said(user.Boxes());
  ASSERT_EQ(1u, plat.batches.size());
  EXPECT_NE(std::string::npos, plat.batches[0].find("GOOD.ZIP"));
  EXPECT_EQ(std::string::npos, plat.batches[0].find("README.TXT"));
}

// The menu bar holds the plain commands, no menus; Help opens the user
// guide, or says where it is when it cannot be opened (a note, owned by
// no window); Read Vorlanx.Cfg shows the file dialog, owned by the window,
// and a cancel reads the file in use again; Clear list empties the list.
TEST_F(WindowTest, MenuCommands) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("IN/README.TXT", "plain text\r\n");
  const int code = Start([&] {
    EXPECT_EQ((std::vector<MenuItem>{{"Read Vorlanx.Cfg", kReadConfigCommand, false},
                                     {"Help", kHelpCommand, false},
                                     {"Clear list", kClearCommand, false}}),
              MenuItems(Win()));

    SendMessageW(Win(), WM_COMMAND, kHelpCommand, 0);
    ASSERT_EQ(1u, plat.opened.size());
    EXPECT_TRUE(fs::is_regular_file(fs::path(Wide(plat.opened[0])))) << plat.opened[0];
    EXPECT_TRUE(user.Boxes().empty());
    plat.open_answer = false;
    SendMessageW(Win(), WM_COMMAND, kHelpCommand, 0);
    ASSERT_TRUE(WaitUntil([&] { return !user.Boxes().empty(); }));
    const Seen help = user.Boxes()[0];
    EXPECT_EQ("User guide", help.title);
    EXPECT_NE(std::string::npos, help.text.find(plat.opened[1])) << help.text;
    EXPECT_FALSE(help.owned);
    user.Forget();

    const std::string config = run.settings.config_file;
    SendMessageW(Win(), WM_COMMAND, kReadConfigCommand, 0);
    ASSERT_EQ(1u, user.Boxes().size()) << "no file dialog alone; " << Said(user.Boxes());
    EXPECT_EQ("Choose a File", user.Boxes()[0].title);
    EXPECT_TRUE(user.Boxes()[0].owned);
    EXPECT_EQ(config, run.settings.config_file);
    user.Forget();

    ASSERT_TRUE(DropAndWait({plat.Host("IN/README.TXT")}));
    EXPECT_EQ(1, ListView_GetItemCount(plat.Window().View().List()));
    SendMessageW(Win(), WM_COMMAND, kClearCommand, 0);
    EXPECT_EQ(0, ListView_GetItemCount(plat.Window().View().List()));
    EXPECT_FALSE(IsWindowVisible(plat.Window().View().List()));
    EXPECT_EQ("", TextOf(plat.Window().View().DropLine()));
    Close();
  });
  EXPECT_EQ(0, code) << Said(user.Boxes());
}

// A drop while another program holds the batch lock: the drop's worker
// says so in a box, which the window's thread shows (owned by the shown
// window) while the worker waits; no row, and the window goes on taking
// drops.
TEST_F(WindowTest, BoxOfTheDropsWorkerIsShownByTheWindow) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("IN/README.TXT", "plain text\r\n");
  const int code = Start([&] {
    {
      Win32Platform other({plat.Dir(), "C:\\ARC", "DOSBox.exe", 0});
      ASSERT_EQ(BatchLock::kTaken, other.LockBatch());
      ASSERT_TRUE(DropAndWait({plat.Host("IN/README.TXT")}));
      const std::vector<Seen> boxes = user.Boxes();
      ASSERT_EQ(1u, boxes.size()) << Said(boxes);
      EXPECT_EQ("Error", boxes[0].title);
      EXPECT_NE(std::string::npos, boxes[0].text.find("still running")) << boxes[0].text;
      EXPECT_TRUE(boxes[0].owned);
      EXPECT_EQ(GetCurrentThreadId(), boxes[0].thread) << "not shown by the window's thread";
      EXPECT_EQ(0, ListView_GetItemCount(plat.Window().View().List()));
      other.UnlockBatch();
    }
    user.Forget();
    ASSERT_TRUE(DropAndWait({plat.Host("IN/README.TXT")}));
    EXPECT_EQ(1, ListView_GetItemCount(plat.Window().View().List()));
    EXPECT_TRUE(user.Boxes().empty());
    Close();
  });
  EXPECT_EQ(0, code) << Said(user.Boxes());
}

// The folder of this test program, where the build put the stand-in for
// DOSBox and the DOS tools beside it.
std::string BuildFolder() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return Utf8(fs::path(self).parent_path().wstring());
}

void SetEnvironment(const char* name, const std::string& value) {
  _wputenv_s(Wide(name).c_str(), Wide(value).c_str());
}

// A batch started for real, DOSBox played by the tests' stand-in
// (tests/windows/dosbox_standin.cpp), held until the test lets it go.
class FollowTest : public WindowTest {
 protected:
  FollowTest() : WindowTest(BuildFolder() + "\\vorlanx_dosbox_standin.exe") {
    plat.run = true;
    SetEnvironment("VORLANX_STANDIN_DIR", records);
    SetEnvironment("VORLANX_STANDIN_MAKE", "IN/GOOD.ARJ");
    SetEnvironment("VORLANX_STANDIN_REMOVE", "IN/GOOD.ZIP");
    SetEnvironment("VORLANX_STANDIN_HOLD", "1");
    SetEnvironment("VORLANX_STANDIN_EXIT", "0");
  }
  ~FollowTest() override {
    std::error_code ec;
    fs::remove_all(fs::path(Wide(records)), ec);
  }
  std::string records = test::MakeTemporaryDirectory("vorlanx-records");
};

// While the batch runs, the window follows it: its line says how far it
// is, the commands are back for the next drop; once it has ended, the
// archive's row says what became of it, the line what the batch did and
// the caption the counts.
TEST_F(FollowTest, BatchFollowedToItsEnd) {
  plat.WriteFile("VORLANX.CFG", kToArj);
  plat.WriteFile("IN/GOOD.ZIP", test::Zip2());
  plat.WriteFile("ARC/PKUNZIP.EXE", test::DosExe());
  plat.WriteFile("ARC/ARJ.EXE", test::DosExe());
  const int code = Start([&] {
    PostMessageW(Win(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf({plat.Host("IN/GOOD.ZIP")})),
                 0);
    ASSERT_TRUE(WaitUntil([&] { return plat.Following(); }))
        << "the batch was not started; " << Said(user.Boxes());
    ASSERT_TRUE(WaitUntil([&] { return plat.Window().CommandsEnabled(); }));
    const std::string running = TextOf(plat.Window().View().BatchLine());
    EXPECT_TRUE(running.starts_with("DOSBox is starting the batch") ||
                running.starts_with("archive 1 of 1"))
        << running;
    EXPECT_EQ(Outcome::kGoes, plat.Window().View().Rows().at(0).outcome);

    std::ofstream(fs::path(Wide(records + "/release"))) << "go";
    ASSERT_TRUE(WaitUntil([&] { return !plat.Following(); }))
        << "the end of the batch was not seen; " << Said(user.Boxes());
    const ResultRow& row = plat.Window().View().Rows().at(0);
    EXPECT_EQ(Outcome::kConverted, row.outcome) << row.what;
    EXPECT_TRUE(row.what.starts_with("converted to ARJ: C:\\IN\\GOOD.ARJ")) << row.what;
    const std::string ended = TextOf(plat.Window().View().BatchLine());
    EXPECT_TRUE(ended.starts_with("The batch has ended: 1 converted, 0 moved to ERROR")) << ended;
    EXPECT_TRUE(TextOf(Win()).ends_with(" - 1 of 1 archives converted, 0 not converted"))
        << TextOf(Win());
    Close();
  });
  EXPECT_EQ(0, code) << Said(user.Boxes());
  EXPECT_TRUE(user.Boxes().empty()) << Said(user.Boxes());
}

}  // namespace
}  // namespace vorlanx
