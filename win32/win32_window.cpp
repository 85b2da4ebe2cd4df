#include "win32/win32_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "win32/wide_text.h"

namespace vorlanx {
namespace {

// The window's size when it is first restored, at 96 pixels per inch:
// small, with room for a few rows.
constexpr int kWidth = 720;
constexpr int kHeight = 340;

// How often the rows a drop's worker has made are taken into the view.
constexpr UINT kFeedEveryMs = 50;

// The window's own messages and timers.
enum : UINT {
  kWorkDoneMessage = WM_APP + 1,  // the worker has ended
  kBoxMessage,                    // lParam: a Box to show, sent from another thread
  kCaptionMessage,                // lParam: a new std::wstring, the caption
  kPostedMessage,                 // lParam: a new std::function<void()> to run
};
enum : UINT_PTR { kFeedTimer = 1, kTickTimer = 2 };

// A box that another thread asks the window's to show.
struct Box {
  std::string title;
  std::string text;
  Severity severity;
};

// The window's pixels per inch: its own where Windows tells (10 and
// later), else the screen's.
unsigned DpiOf(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi && hwnd) {
    if (const UINT dpi = get_dpi(hwnd)) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path().wstring();
}

}  // namespace

std::string UserGuideFile() {
  // Installed, the guide lies beside the program; in a build tree, the
  // build copies it to doc\vorlanx beside the program.
  const std::filesystem::path self = ProgramFolder();
  if (self.empty()) return {};
  const std::filesystem::path places[] = {self / L"README.md",
                                          self / L"doc" / L"vorlanx" / L"README.md"};
  for (const std::filesystem::path& file : places) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return Utf8(file.wstring());
  }
  return Utf8(places[0].wstring());
}

Win32Window::Win32Window(DialogPaths paths) : paths_(std::move(paths)) {
  thread_ = GetCurrentThreadId();
  open_file = [this](const std::string& file) {
    const std::wstring wide = Wide(file);
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(hwnd_, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened > 32) return true;
    // A guide whose kind has no viewer is plain text: Notepad shows it.
    const auto in_notepad = reinterpret_cast<INT_PTR>(ShellExecuteW(
        hwnd_, L"open", L"notepad.exe", (L"\"" + wide + L"\"").c_str(), nullptr, SW_SHOWNORMAL));
    return in_notepad > 32;
  };
}

Win32Window::~Win32Window() {
  if (worker_.joinable()) worker_.join();
  if (hwnd_) DestroyWindow(hwnd_);
}

bool Win32Window::Create(WindowEvents& events) {
  events_ = &events;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &Win32Window::Procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  cls.lpszClassName = kWindowClass;
  cls.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  cls.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  // A second window of the same program finds the class there already.
  if (!RegisterClassExW(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  menu_ = CreateMenu();
  for (const MenuCommand& c : kMenuCommands) {
    AppendMenuW(menu_, MF_STRING, static_cast<UINT_PTR>(c.id), c.text);
  }
  const unsigned dpi = DpiOf(nullptr);
  // Files are taken once AcceptDrops says so.
  hwnd_ =
      CreateWindowExW(0, kWindowClass, Wide(kProgramCaption).c_str(), WS_OVERLAPPEDWINDOW,
                      CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(kWidth, static_cast<int>(dpi), 96),
                      MulDiv(kHeight, static_cast<int>(dpi), 96), nullptr, menu_, instance, this);
  if (!hwnd_) return false;
  if (!view_.Create(hwnd_, instance)) return false;
  view_.SetDpi(DpiOf(hwnd_));
  Layout();
  events.OnCreate();
  return true;
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wp, lp);
  return self->Handle(message, wp, lp);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_SIZE:
      Layout();
      return 0;
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(lp);
      view_.SetDpi(HIWORD(wp));
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == kClearCommand) {
        view_.Clear();
        Layout();
      } else if (id == kReadConfigCommand || id == kHelpCommand) {
        // A command greyed out during a drop still comes as a keyboard
        // accelerator would: the shell makes it wait.
        if (events_) events_->OnCommand(id);
      }
      return 0;
    }
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_NOTIFY: {
      bool handled = false;
      const LRESULT r = view_.OnNotify(*reinterpret_cast<const NMHDR*>(lp), handled);
      return handled ? r : DefWindowProcW(hwnd_, message, wp, lp);
    }
    case WM_CTLCOLORSTATIC: {
      bool handled = false;
      const LRESULT r =
          view_.OnStaticColour(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), handled);
      return handled ? r : DefWindowProcW(hwnd_, message, wp, lp);
    }
    case WM_TIMER:
      if (wp == kFeedTimer) TakeFeed();
      if (wp == kTickTimer && tick_) tick_();
      return 0;
    case kWorkDoneMessage: {
      // The worker has ended by now: joined here, on the window's thread.
      if (worker_.joinable()) worker_.join();
      std::function<void()> then = std::move(then_);
      then_ = nullptr;
      if (then) then();
      return 0;
    }
    case kBoxMessage: {
      const Box& box = *reinterpret_cast<const Box*>(lp);
      ShowMessage(box.title, box.text, box.severity);
      return 0;
    }
    case kCaptionMessage: {
      const std::unique_ptr<std::wstring> caption(reinterpret_cast<std::wstring*>(lp));
      SetWindowTextW(hwnd_, caption->c_str());
      return 0;
    }
    case kPostedMessage: {
      const std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(lp));
      (*f)();
      return 0;
    }
    case WM_CLOSE:
      // The window goes out of sight at once; the shell ends the loop once
      // the drop in hand, if any, has stopped.
      ShowWindow(hwnd_, SW_HIDE);
      if (events_) events_->OnDestroy();
      return 0;
    default:
      return DefWindowProcW(hwnd_, message, wp, lp);
  }
}

void Win32Window::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  if (accepting_) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      const UINT n = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(static_cast<std::size_t>(n) + 1, L'\0');
      DragQueryFileW(drop, i, path.data(), n + 1);
      path.resize(n);
      paths.push_back(Utf8(path));
    }
  }
  DragFinish(drop);
  // Windows posts the message once the drag has ended: the drag source
  // waits for nothing here.
  if (!paths.empty() && events_) events_->OnDrop(paths);
}

void Win32Window::Layout() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  view_.Layout(client);
}

void Win32Window::AcceptDrops(bool on) {
  accepting_ = on;
  if (hwnd_) DragAcceptFiles(hwnd_, on ? TRUE : FALSE);
}

void Win32Window::Show(bool minimized) {
  ShowWindow(hwnd_, minimized ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void Win32Window::Redraw() {
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Window::RunBeside(std::function<void()> work, std::function<void()> then) {
  if (worker_.joinable()) worker_.join();
  then_ = std::move(then);
  const HWND hwnd = hwnd_;
  worker_ = std::thread([hwnd, work = std::move(work)] {
    work();
    PostMessageW(hwnd, kWorkDoneMessage, 0, 0);
  });
}

void Win32Window::DropBegins(std::size_t files) {
  TakeFeed();  // the rows of the drop before
  feed_.Reset(files);
  feed_.batch = ++batches_;
  goes_ = 0;
  EnableCommands(false);
  view_.SetDropProgress(0, files);
  view_.SetDropLine(DropStartLine(files));
  feeding_ = true;
  SetTimer(hwnd_, kFeedTimer, kFeedEveryMs, nullptr);
}

void Win32Window::TakeFeed() {
  const std::vector<ResultRow> rows = feed_.Take();
  goes_ +=
      static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const ResultRow& row) {
        return row.outcome == Outcome::kGoes;
      }));
  view_.AddRows(rows);
  if (feeding_) view_.SetDropProgress(feed_.Done(), feed_.total);
}

void Win32Window::DropsEnded() {
  KillTimer(hwnd_, kFeedTimer);
  feeding_ = false;
  TakeFeed();
  view_.SetDropProgress(0, 0);
  view_.SetDropLine(DropEndLine(feed_.Done(), feed_.total, goes_));
  EnableCommands(true);
}

void Win32Window::EnableCommands(bool on) {
  commands_on_ = on;
  for (const MenuCommand& c : kMenuCommands) {
    if (c.id == kClearCommand) continue;
    EnableMenuItem(menu_, static_cast<UINT>(c.id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
  DrawMenuBar(hwnd_);
}

std::string Win32Window::OpenUserGuide() {
  const std::string guide = UserGuideFile();
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::path(Wide(guide)), ec) && open_file &&
      open_file(guide)) {
    return {};
  }
  return guide;
}

std::string Win32Window::ChooseFile(const FileDialogRequest& request) {
  // The filters as the dialog takes them: text and pattern, each ended by
  // a NUL, the list by another.
  std::wstring filters;
  for (const FileFilter& filter : request.filters) {
    ((filters += Wide(filter.text)) += L'\0') += Wide(filter.pattern);
    filters += L'\0';
  }
  filters += L'\0';
  // A DOS path starts the dialog at its file on drive C:.
  std::string start = paths_.resolve ? paths_.resolve(request.initial_file) : std::string();
  if (start.empty()) start = request.initial_file;
  std::wstring file = Wide(start);
  std::replace(file.begin(), file.end(), L'/', L'\\');
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  const std::wstring title = Wide(request.title);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = hwnd_;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(request.selected_filter + 1);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  // The dialog changes no current directory, of the process or of DOS.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                 (request.file_must_exist ? OFN_FILEMUSTEXIST : 0);
  if (!GetOpenFileNameW(&dialog)) return {};
  file.resize(wcslen(file.c_str()));
  const std::string chosen = Utf8(file);
  if (paths_.allow) paths_.allow(chosen);
  return chosen;
}

int Win32Window::RunEventLoop() {
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got < 0) return kExitDone;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Window::Quit(int code) {
  PostQuitMessage(code);
}

void Win32Window::ShowMessage(const std::string& title, const std::string& text,
                              Severity severity) {
  if (GetCurrentThreadId() != thread_ && hwnd_) {
    Box box{title, text, severity};
    SendMessageW(hwnd_, kBoxMessage, 0, reinterpret_cast<LPARAM>(&box));
    return;
  }
  // A fatal message is an error too: it carries the stop icon.
  const bool error = severity != Severity::kNote;
  // A minimised or hidden owner would hide its box: the box then stands
  // on its own.
  const HWND owner = error && hwnd_ && IsWindowVisible(hwnd_) && !IsIconic(hwnd_) ? hwnd_ : nullptr;
  MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(),
              MB_OK | (error ? MB_ICONERROR : 0) | (owner ? 0 : MB_SETFOREGROUND));
}

void Win32Window::SetCaption(const std::string& caption) {
  if (!hwnd_) return;
  if (GetCurrentThreadId() != thread_) {
    auto* text = new std::wstring(Wide(caption));
    if (!PostMessageW(hwnd_, kCaptionMessage, 0, reinterpret_cast<LPARAM>(text))) delete text;
    return;
  }
  SetWindowTextW(hwnd_, Wide(caption).c_str());
}

void Win32Window::Post(std::function<void()> f) {
  auto* posted = new std::function<void()>(std::move(f));
  if (!PostMessageW(hwnd_, kPostedMessage, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void Win32Window::Tick(std::chrono::milliseconds every, std::function<void()> tick) {
  tick_ = std::move(tick);
  SetTimer(hwnd_, kTickTimer, static_cast<UINT>(every.count()), nullptr);
}

void Win32Window::StopTicking() {
  KillTimer(hwnd_, kTickTimer);
}

}  // namespace vorlanx
