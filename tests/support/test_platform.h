// The platform the tests drive: drive C: in a fresh temporary directory,
// messages, captions and batch starts recorded in order, a settable clock,
// and drops of DOS paths (passed as they are) or host paths (beginning with
// '/', turned into DOS paths as a real drop's are).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/headless_platform.h"

namespace vorlanx::test {

struct Message {
  std::string title;
  std::string text;
  Severity severity;
  bool operator==(const Message&) const = default;
};

// How a failed expectation shows a message: its title, text and severity.
inline void PrintTo(const Message& m, std::ostream* os) {
  *os << "{\"" << m.title << "\", \"" << m.text << "\", "
      << (m.severity == Severity::kFatal   ? "fatal"
          : m.severity == Severity::kError ? "error"
                                           : "note")
      << "}";
}

// A file that passes every call on to another; tests derive from it to
// watch what is done to the files a platform opens.
class ForwardingFile : public File {
 public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
  std::size_t Read(void* buf, std::size_t n) override { return inner_->Read(buf, n); }
  bool Write(const void* buf, std::size_t n) override { return inner_->Write(buf, n); }
  bool Flush() override { return inner_->Flush(); }
  bool Seek(std::int64_t offset, Whence whence) override { return inner_->Seek(offset, whence); }
  std::int64_t Tell() override { return inner_->Tell(); }

 private:
  std::unique_ptr<File> inner_;
};

class TestPlatform : public HeadlessPlatform {
 public:
  // Drive C: is a fresh directory whose name begins with `prefix`.
  explicit TestPlatform(const std::string& prefix = "vorlanx-drive");

  // Writes a file under drive C:, creating its directories.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  // The bytes of a file under drive C: ("" when missing).
  std::string ReadFile(const std::string& relative) const;

  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override;
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void ReportDecision(const FileDecision& decision) override { decisions.push_back(decision); }
  BatchStart StartBatch() override;
  DroppedPath DosPathOf(const std::string& dropped) override;
  LocalTime Now() override { return clock; }
  std::vector<std::string> PathDirectories() override { return path_dirs; }
  std::string StartDirectory() override {
    return start_dir.empty() ? FileSystem().DriveDir() : start_dir;
  }
  // Never the user's own folder of the machine the tests run on.
  std::string UserConfigDirectory() override { return user_config_dir; }

  std::vector<Message> messages;                               // every message shown, in order
  std::vector<std::string> captions;                           // every caption set
  std::vector<FileDecision> decisions;                         // every file's decision, in order
  int starts = 0;                                              // batch starts asked for
  BatchStart start_result{BatchStart::Outcome::kStarted, {}};  // what StartBatch answers
  LocalTime clock{1995, 3, 7, 9, 5, 1};                        // what Now() returns
  std::vector<std::string> path_dirs;                          // what PathDirectories() returns
  std::string start_dir;        // what StartDirectory() returns; "" for drive C:
  std::string user_config_dir;  // what UserConfigDirectory() returns; "" for none
};

// True when the host folder `dir` can hold two names that differ only in
// case (Linux's file systems can; Windows' and Wine's cannot). A twin made
// and removed there tells.
bool CaseTwinsCanBeMade(const std::string& dir);
// The reason a test of twins gives where they cannot be made.
inline constexpr char kNoCaseTwins[] =
    "this file system keeps no two names that differ only in case (Windows, Wine)";

}  // namespace vorlanx::test
