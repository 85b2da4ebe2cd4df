// The window's client area on Win32's common controls: before the first
// drop a hint to drop archives here, then a report-style list view with
// one row per dropped file (its path with a mark in its outcome's colour,
// its kind and what became of it), a progress bar while a drop is being
// handled and the lines that say what the drop decided and how far the
// batch is or, at its end, what it did. Rows stay until the user clears
// them. The list view is virtual: it asks for a row's text as it draws it,
// so that thousands of rows stay quick.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desktop/result_rows.h"
#include "host/drop_report.h"

namespace vorlanx {

class ResultsList {
 public:
  ResultsList() = default;
  ~ResultsList();
  ResultsList(const ResultsList&) = delete;
  ResultsList& operator=(const ResultsList&) = delete;

  // Makes the controls as children of `parent`; false when one cannot be
  // made.
  bool Create(HWND parent, HINSTANCE instance);
  // Places the controls in the parent's client area `area`.
  void Layout(const RECT& area);
  // The parent's WM_NOTIFY and WM_CTLCOLORSTATIC, for the controls' own
  // questions; `handled` tells whether it was one of theirs.
  LRESULT OnNotify(const NMHDR& header, bool& handled);
  LRESULT OnStaticColour(HDC dc, HWND control, bool& handled);
  // The parent's DPI has changed: fonts and sizes follow.
  void SetDpi(unsigned dpi);

  void AddRows(const std::vector<ResultRow>& rows);
  // The rows of `batch`'s archives take what became of them (`results`,
  // one for each archive of `before`); a row the user has cleared
  // meanwhile is left out.
  void SetEnd(unsigned batch, const DriveBefore& before, const std::vector<ArchiveResult>& results);
  // Removes every row; the hint shows again.
  void Clear();

  // The progress bar of a drop of `total` files, `done` of them handled;
  // hidden with total 0.
  void SetDropProgress(std::size_t done, std::size_t total);
  // The lines under the rows: what the last drop decided, and how far its
  // batch is or, at its end, what it did.
  void SetDropLine(const std::string& text);
  void SetBatchLine(const std::string& text);

  // What the view shows, for the tests and the screenshot.
  HWND List() const { return list_; }
  HWND Progress() const { return progress_; }
  HWND DropLine() const { return drop_line_; }
  HWND BatchLine() const { return batch_line_; }
  bool ShowsHint() const { return rows_.empty(); }
  const std::vector<ResultRow>& Rows() const { return rows_; }

 private:
  void MakeFonts();
  void MakeMarks();
  // Lays the controls out again in the last area given.
  void Relayout();

  HWND parent_ = nullptr;
  HWND hint_ = nullptr;         // "Drop DOS archives here", until the first row
  HWND list_ = nullptr;         // a row per dropped file
  HWND progress_ = nullptr;     // the drop's progress
  HWND drop_line_ = nullptr;    // what the last drop decided
  HWND batch_line_ = nullptr;   // how far its batch is, or what it did
  HFONT font_ = nullptr;        // the controls' font, the desktop's message font
  HFONT hint_font_ = nullptr;   // the hint's, larger
  HIMAGELIST marks_ = nullptr;  // a round mark per outcome, in the order of Outcome
  HBRUSH white_ = nullptr;      // the client area's background
  unsigned dpi_ = 96;           // the window's pixels per inch
  RECT area_{};                 // where the controls were last laid out
  bool progress_shown_ = false;

  std::vector<ResultRow> rows_;  // what the list view shows, row by row
  // The row of each archive that went into a batch, by batch and archive
  // number.
  std::map<std::pair<unsigned, unsigned>, std::size_t> archives_;
  std::wstring tip_;   // the text of the tooltip last asked for, alive while it shows
  std::wstring cell_;  // the text of the cell last asked for, alive while it is drawn
};

}  // namespace vorlanx
