// The one door between Vorlanx's own code and the machine it runs on.
//
// Everything the conversion run, the recognition, the configuration reader and
// the shell logic need from the outside world passes through the Platform
// interface below: the window-system calls (message boxes, drops, caption,
// file dialog, starting the batch), the file system addressed by DOS paths,
// the clock, and the directories of the PATH variable. The system's code includes this header
// and nothing host-specific; each front end (desktop, console, tests)
// supplies one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlanx {

// Handle of a window; 0 means "no owner".
using Window = std::uintptr_t;
// Handle of one drop of files, as the window procedure receives it.
using DropHandle = std::uintptr_t;

// Message box styles, with their Windows values.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_ICONHAND = 0x0010;

// Show state handed to the program start.
inline constexpr int SW_SHOWMINIMIZED = 2;

// A local date and time, as the log needs it.
struct LocalTime {
  int year;  // full year, e.g. 1995
  int mon;   // 1..12
  int day;   // 1..31
  int hour;  // 0..23
  int min;   // 0..59
  int sec;   // 0..59
};

// Where a relative Seek counts from.
enum class Whence { Set, Cur, End };

// An open file. Bytes pass unchanged in both directions: a DOS text line
// break is written as the two bytes CR LF by whoever writes it.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes into buf; returns how many were obtained (0 at the
  // end of the file or on an error).
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
  // Writes n bytes; false when not all of them were written.
  virtual bool Write(const void* buf, std::size_t n) = 0;
  // Moves the position; false (position unchanged) when the target would lie
  // before the start of the file or the move fails.
  virtual bool Seek(std::int64_t offset, Whence whence) = 0;
  // The current position from the start of the file.
  virtual std::int64_t Tell() = 0;

  bool Write(const std::string& s) { return Write(s.data(), s.size()); }
};

// One path of a drop, already turned into its DOS path by the platform.
struct DroppedPath {
  bool ok;           // false: the host path cannot be a DOS path
  std::string dos;   // the DOS path, e.g. "C:\IN\demo.zip" (when ok)
  std::string host;  // the path as the drop source gave it
  std::string why;   // why it was refused (when !ok)
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Window system -------------------------------------------------------

  // Shows a message box and returns when it has been closed.
  virtual void MessageBox(Window owner, const std::string& text, const std::string& title,
                          unsigned style) = 0;
  // Starts the batch file `program` (always "\THEBATCH.BAT") without waiting
  // for it. Returns false when it could not be started; the platform has
  // then already told the user why.
  virtual bool WinExec(const std::string& program, int show) = 0;
  // Number of files in a drop.
  virtual unsigned DragQueryCount(DropHandle drop) = 0;
  // Path `index` of a drop, as its DOS path or refused with a reason.
  virtual DroppedPath DragQueryFile(DropHandle drop, unsigned index) = 0;
  // Releases a drop.
  virtual void DragFinish(DropHandle drop) = 0;
  // Turns the acceptance of dropped files on or off.
  virtual void DragAcceptFiles(Window window, bool accept) = 0;
  // Sets the window caption.
  virtual void SetWindowText(Window window, const std::string& caption) = 0;
  // Has the whole client area redrawn.
  virtual void InvalidateRect(Window window) = 0;
  // The file-open dialog for a configuration file: starts with `file` as the
  // name and writes the chosen path back into it; on cancel `file` is left
  // unchanged. Returns true when a file was chosen.
  virtual bool GetOpenFileName(Window owner, std::string& file) = 0;

  // --- File system ---------------------------------------------------------
  // Paths are DOS paths on drive C: ("C:\IN\DEMO.ZIP", "\THEBATCH.BAT",
  // relative ones against the DOS current directory). The one exception is
  // a host path that the platform itself gave out (FindInDirectory, the
  // file dialog): the configuration file's, used as it is.

  // Opens a file. Modes as the C library's: "r"/"rb" read, "w"/"w+" create
  // or truncate, "a"/"at" append (created when missing). Text and binary
  // modes are the same: bytes pass unchanged. nullptr when it fails.
  virtual std::unique_ptr<File> Open(const std::string& path, const std::string& mode) = 0;
  // Removes a directory; succeeds only when it is empty.
  virtual bool RemoveDir(const std::string& path) = 0;
  // True when a file or directory exists at the path.
  virtual bool Exists(const std::string& path) = 0;
  // Changes the DOS current directory.
  virtual bool ChangeDir(const std::string& path) = 0;

  // --- Environment ---------------------------------------------------------

  // The current local date and time.
  virtual LocalTime Now() = 0;
  // The directories of the PATH variable, in their order.
  virtual std::vector<std::string> PathDirectories() = 0;
  // The host directory the program started in: where the start-up search for
  // the configuration file begins.
  virtual std::string StartDirectory() = 0;
  // Full host path of a file named `name` (matched ignoring case) in the
  // host directory `dir`; "" when there is none.
  virtual std::string FindInDirectory(const std::string& dir, const std::string& name) = 0;

  // --- One batch at a time -------------------------------------------------

  // Takes the lock that marks a batch as being written or run. False when a
  // batch of this or another instance holds it.
  virtual bool LockBatch() = 0;
  // Gives up this program's hold on the lock. A batch that was started keeps
  // it until it ends.
  virtual void UnlockBatch() = 0;
  // True while a started batch still runs (holds the lock).
  virtual bool BatchRunning() = 0;
};

// The platform in use. Set once by the front end before anything else runs.
Platform& platform();
void SetPlatform(Platform* p);

}  // namespace vorlanx
