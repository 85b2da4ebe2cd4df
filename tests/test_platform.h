// The platform the tests drive: drive C: in a fresh temporary directory,
// message boxes and program starts recorded in order, a settable clock, and
// drops given as lists (DOS paths, or host paths beginning with '/').
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/host/headless_platform.h"

namespace vorlanx::test {

struct Box {
  Window owner;
  std::string text;
  std::string title;
  unsigned style;
  bool operator==(const Box&) const = default;
};

// A file that passes every call on to another; tests derive from it to
// watch what is done to the files a platform opens.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  std::size_t Read(void* buf, std::size_t n) override { return inner_->Read(buf, n); }
  bool Write(const void* buf, std::size_t n) override { return inner_->Write(buf, n); }
  bool Seek(std::int64_t offset, Whence whence) override { return inner_->Seek(offset, whence); }
  std::int64_t Tell() override { return inner_->Tell(); }

 private:
  std::unique_ptr<File> inner_;
};

class TestPlatform : public HeadlessPlatform {
 public:
  // Makes a fresh drive C: and installs this platform; removes both again
  // when destroyed.
  TestPlatform();
  ~TestPlatform() override;

  // Writes a file under drive C:, creating its directories.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file under drive C: ("" when missing).
  std::string ReadFile(const std::string& relative) const;

  DropHandle Drop(const std::vector<std::string>& paths);

  void MessageBox(Window owner, const std::string& text, const std::string& title,
                  unsigned style) override;
  bool WinExec(const std::string& program, int show) override;
  DroppedPath DragQueryFile(DropHandle drop, unsigned index) override;
  void DragAcceptFiles(Window window, bool accept) override;
  void SetWindowText(Window window, const std::string& caption) override;
  void InvalidateRect(Window window) override;
  bool GetOpenFileName(Window owner, std::string& file) override;
  LocalTime Now() override { return clock; }

  std::vector<Box> boxes;                   // every box shown, in order
  std::vector<std::string> starts;          // every program started
  std::vector<std::string> captions;        // every caption set
  std::vector<bool> accepting;              // every DragAcceptFiles, in order
  std::vector<std::string> dialog_answers;  // paths the file dialog gives; empty: cancel
  LocalTime clock{1995, 3, 7, 9, 5, 1};     // what Now() returns
  std::vector<std::string> path_dirs;       // what PathDirectories() returns

  std::string start_dir;  // what StartDirectory() returns; "" for drive C:

  std::vector<std::string> PathDirectories() override { return path_dirs; }
  std::string StartDirectory() override {
    return start_dir.empty() ? FileSystem().DriveDir() : start_dir;
  }

 private:
  std::vector<std::vector<std::string>> drops_;  // paths of each drop, by handle - 1
};

}  // namespace vorlanx::test
