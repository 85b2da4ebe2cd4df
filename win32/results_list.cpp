#include "win32/results_list.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>

#include "win32/wide_text.h"

namespace vorlanx {
namespace {

// The columns, in their order: the header's text and the width at 96
// pixels per inch (0: the rest of the list's width).
struct ColumnLook {
  const wchar_t* text;
  int width;
};
constexpr ColumnLook kColumns[] = {
    {L"File", 260},
    {L"Kind", 70},
    {L"What became of it", 0},
};
enum Column { kFileColumn, kKindColumn, kWhatColumn };

constexpr wchar_t kHint[] = L"Drop DOS archives here";
constexpr COLORREF kHintColour = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kWhite = RGB(0xff, 0xff, 0xff);
// The gap around and between the controls, the progress bar's height and
// a mark's size, at 96 pixels per inch.
constexpr int kMargin = 4;
constexpr int kProgressHeight = 18;
constexpr int kMarkSize = 12;

int Scaled(int pixels, unsigned dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), 96);
}

COLORREF Colour(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

// The height `text` takes in `control`'s font when wrapped at `width`.
int TextHeight(HWND control, HFONT font, int width) {
  const int n = GetWindowTextLengthW(control);
  if (n == 0) return 0;
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(control, text.data(), n + 1);
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), n, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return r.bottom - r.top;
}

// `path` shortened in its middle to fit the file column of `list`, beside
// the mark.
std::wstring FitPath(HWND list, HFONT font, std::wstring path, unsigned dpi) {
  // The mark and the gaps the list keeps around the text.
  const int room = ListView_GetColumnWidth(list, kFileColumn) - Scaled(kMarkSize + 16, dpi);
  if (room <= 0) return path;
  path.resize(std::max<std::size_t>(path.size() + 1, MAX_PATH), L'\0');
  const HDC dc = GetDC(list);
  const HGDIOBJ old = SelectObject(dc, font);
  PathCompactPathW(dc, path.data(), static_cast<UINT>(room));
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  path.resize(wcslen(path.c_str()));
  return path;
}

}  // namespace

ResultsList::~ResultsList() {
  if (marks_) ImageList_Destroy(marks_);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(hint_font_),
                    static_cast<HGDIOBJ>(white_)}) {
    if (o) DeleteObject(o);
  }
}

bool ResultsList::Create(HWND parent, HINSTANCE instance) {
  parent_ = parent;
  white_ = CreateSolidBrush(kWhite);
  const auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style) {
    return CreateWindowExW(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, parent, nullptr, instance,
                           nullptr);
  };
  hint_ = child(L"STATIC", kHint, WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX);
  // LVS_OWNERDATA: the rows live in rows_, the list asks for what it draws.
  list_ = child(WC_LISTVIEWW, L"",
                WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA);
  progress_ = child(PROGRESS_CLASSW, L"", 0);
  drop_line_ = child(L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  batch_line_ = child(L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX);
  if (!hint_ || !list_ || !progress_ || !drop_line_ || !batch_line_ || !white_) return false;
  ListView_SetExtendedListViewStyle(
      list_, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(kColumns[c].text);
    column.cx = kColumns[c].width;
    column.iSubItem = c;
    ListView_InsertColumn(list_, c, &column);
  }
  SetDpi(dpi_);
  return true;
}

void ResultsList::MakeFonts() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW base = metrics.lfMessageFont;
  // The metrics are the system's, at its DPI: the window's may differ.
  const HDC screen = GetDC(nullptr);
  const int system_dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  base.lfHeight = MulDiv(base.lfHeight, static_cast<int>(dpi_), system_dpi > 0 ? system_dpi : 96);
  LOGFONTW large = base;
  large.lfHeight = base.lfHeight * 14 / 10;
  for (HFONT f : {font_, hint_font_}) {
    if (f) DeleteObject(f);
  }
  font_ = CreateFontIndirectW(&base);
  hint_font_ = CreateFontIndirectW(&large);
  for (HWND w : {list_, progress_, drop_line_, batch_line_}) {
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  SendMessageW(hint_, WM_SETFONT, reinterpret_cast<WPARAM>(hint_font_), TRUE);
}

void ResultsList::MakeMarks() {
  const int size = Scaled(kMarkSize, dpi_);
  if (marks_) ImageList_Destroy(marks_);
  marks_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, static_cast<int>(kOutcomes), 0);
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  for (std::size_t i = 0; i < kOutcomes; ++i) {
    // The mark on a white ground, and the mask that leaves the ground out.
    HBITMAP image = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(dc, image);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HBRUSH brush = CreateSolidBrush(Colour(LookOf(static_cast<Outcome>(i)).rgb));
    const HGDIOBJ old_brush = SelectObject(dc, brush);
    const HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 1, 1, size, size);
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 1, 1, size, size);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    SelectObject(dc, old);
    ImageList_Add(marks_, image, mask);
    DeleteObject(brush);
    DeleteObject(image);
    DeleteObject(mask);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ListView_SetImageList(list_, marks_, LVSIL_SMALL);
}

void ResultsList::SetDpi(unsigned dpi) {
  dpi_ = dpi ? dpi : 96;
  MakeFonts();
  MakeMarks();
  for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
    if (kColumns[c].width) ListView_SetColumnWidth(list_, c, Scaled(kColumns[c].width, dpi_));
  }
  Relayout();
}

void ResultsList::Layout(const RECT& area) {
  area_ = area;
  Relayout();
}

void ResultsList::Relayout() {
  const int margin = Scaled(kMargin, dpi_);
  const int left = area_.left + margin;
  const int width = std::max(0, static_cast<int>(area_.right - area_.left) - 2 * margin);
  int bottom = area_.bottom - margin;
  // From the bottom up: the batch's line, the drop's line, the progress
  // bar; the rows (or the hint) take what is left.
  for (HWND line : {batch_line_, drop_line_}) {
    const int h = TextHeight(line, font_, width);
    bottom -= h;
    MoveWindow(line, left, bottom, width, h, TRUE);
    if (h) bottom -= margin;
  }
  if (progress_shown_) {
    const int h = Scaled(kProgressHeight, dpi_);
    bottom -= h;
    MoveWindow(progress_, left, bottom, width, h, TRUE);
    bottom -= margin;
  }
  const int top = area_.top + margin;
  const int rows_height = std::max(0, bottom - top);
  MoveWindow(list_, left, top, width, rows_height, TRUE);
  MoveWindow(hint_, left, top, width, rows_height, TRUE);
  // The last column takes the rest of the width, as far as there is any.
  RECT client{};
  GetClientRect(list_, &client);
  int fixed = 0;
  for (int c = 0; c < kWhatColumn; ++c) fixed += ListView_GetColumnWidth(list_, c);
  ListView_SetColumnWidth(list_, kWhatColumn,
                          std::max(Scaled(200, dpi_), static_cast<int>(client.right) - fixed));
}

LRESULT ResultsList::OnNotify(const NMHDR& header, bool& handled) {
  handled = false;
  if (header.hwndFrom != list_) return 0;
  if (header.code == LVN_GETDISPINFOW) {
    handled = true;
    auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
    const auto i = static_cast<std::size_t>(info.item.iItem);
    if (i >= rows_.size()) return 0;
    const ResultRow& row = rows_[i];
    if (info.item.mask & LVIF_TEXT) {
      const std::string& text = info.item.iSubItem == kFileColumn   ? row.file
                                : info.item.iSubItem == kKindColumn ? row.kind
                                                                    : row.what;
      cell_ = Wide(text);
      // A path too long for its column keeps its file name: what is cut
      // is in its middle ("C:\...\IN\DEMO.ZIP"); the tooltip has it whole.
      if (info.item.iSubItem == kFileColumn) cell_ = FitPath(list_, font_, cell_, dpi_);
      // The list copies the text into its own buffer, cut to its size.
      lstrcpynW(info.item.pszText, cell_.c_str(), info.item.cchTextMax);
    }
    if (info.item.mask & LVIF_IMAGE) {
      info.item.iImage = info.item.iSubItem == kFileColumn ? static_cast<int>(row.outcome) : -1;
    }
    return 0;
  }
  if (header.code == LVN_GETINFOTIPW) {
    handled = true;
    auto& tip = const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
    const auto i = static_cast<std::size_t>(tip.iItem);
    if (i >= rows_.size() || tip.cchTextMax <= 0) return 0;
    const ResultRow& row = rows_[i];
    std::string text = LookOf(row.outcome).word;
    text += ": " + row.what;
    tip_ = Wide(text);
    lstrcpynW(tip.pszText, tip_.c_str(), tip.cchTextMax);
    return 0;
  }
  return 0;
}

LRESULT ResultsList::OnStaticColour(HDC dc, HWND control, bool& handled) {
  handled = control == hint_ || control == drop_line_ || control == batch_line_;
  if (!handled) return 0;
  // The client area is plain white; the hint in grey.
  SetBkColor(dc, kWhite);
  SetTextColor(dc, control == hint_ ? kHintColour : GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(white_);
}

void ResultsList::AddRows(const std::vector<ResultRow>& rows) {
  if (rows.empty()) return;
  for (const ResultRow& row : rows) {
    if (row.batch != 0) archives_[{row.batch, row.archive}] = rows_.size();
    rows_.push_back(row);
  }
  ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
  ListView_EnsureVisible(list_, static_cast<int>(rows_.size()) - 1, FALSE);
  ShowWindow(hint_, SW_HIDE);
  ShowWindow(list_, SW_SHOW);
}

void ResultsList::SetEnd(unsigned batch, const DriveBefore& before,
                         const std::vector<ArchiveResult>& results) {
  for (std::size_t i = 0; i < results.size() && i < before.archives.size(); ++i) {
    const auto it = archives_.find({batch, before.archives[i].archive.archive});
    if (it == archives_.end()) continue;
    ResultRow& row = rows_[it->second];
    std::tie(row.what, row.outcome) = EndWords(results[i], row.target);
    ListView_RedrawItems(list_, static_cast<int>(it->second), static_cast<int>(it->second));
    archives_.erase(it);
  }
  UpdateWindow(list_);
}

void ResultsList::Clear() {
  rows_.clear();
  archives_.clear();
  ListView_SetItemCountEx(list_, 0, 0);
  SetDropLine("");
  SetBatchLine("");
  ShowWindow(list_, SW_HIDE);
  ShowWindow(hint_, SW_SHOW);
}

void ResultsList::SetDropProgress(std::size_t done, std::size_t total) {
  const bool shown = total > 0;
  if (shown) {
    // The bar counts in ints; a drop of more files is shown in proportion.
    const auto scale = std::max<std::size_t>(1, total / 0x7fffffff + 1);
    SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(total / scale));
    SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(done / scale), 0);
  }
  if (shown != progress_shown_) {
    progress_shown_ = shown;
    ShowWindow(progress_, shown ? SW_SHOW : SW_HIDE);
    Relayout();
  }
}

void ResultsList::SetDropLine(const std::string& text) {
  SetWindowTextW(drop_line_, Wide(text).c_str());
  Relayout();
}

void ResultsList::SetBatchLine(const std::string& text) {
  SetWindowTextW(batch_line_, Wide(text).c_str());
  Relayout();
}

}  // namespace vorlanx
