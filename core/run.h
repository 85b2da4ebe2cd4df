// One run of the program: the platform it runs on, the settings in force,
// the file in hand and the log's start-up date. Every step of a drop is
// handed this record; nothing of it is program-wide.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archivers/archivers.h"
#include "config/settings.h"
#include "core/work_folders.h"
#include "platform/name_table.h"
#include "platform/platform.h"

namespace vorlanx {

// The dropped file being handled, rewritten for every file of a drop.
struct FileInHand {
  ArchiveKind kind;              // its kind, as the identification found it
  std::string path;              // the dropped DOS path, upper-cased before identification
  std::string base;              // the same path without its extension, in the dropped case
  std::unique_ptr<File> opened;  // the file, open from its identification on; or none
};

// The date the log banner was written with; every log line of the run
// carries it, even one written after midnight.
struct LogDate {
  std::int16_t year;  // full year
  std::int8_t day;    // 1..31
  std::int8_t mon;    // 1..12
};

// Text gathered to be written in large pieces. Appending copies the pieces
// and nothing more: a drop writes tens of lines for each of thousands of
// archives.
class TextBuffer {
 public:
  // Appends a line break (CR LF), then the pieces one after another.
  void AppendLine(std::initializer_list<std::string_view> pieces);
  std::string_view View() const { return {data_.get(), size_}; }
  std::size_t Size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;  // the text, and room after it
  std::size_t size_ = 0;          // bytes of text
  std::size_t capacity_ = 0;      // bytes data_ holds
};

// A command as the batch writes it.
struct BatchCommandText {
  std::string text;          // the program by its full DOS path, every '%' doubled
  bool calls_batch = false;  // the program is a .BAT file, run with CALL
};

// What the batch being written holds so far; set anew at every drop.
struct BatchInProgress {
  unsigned archives = 0;         // archives it holds
  unsigned number = 0;           // the number of the last archive's folders (see NextArchiveNumber)
  bool whole = true;             // every write of it succeeded
  NameTable<bool> new_archives;  // the paths its creations make, in any case
  std::string check_group;       // the check tool's folder made last (see FoldersOfArchive)
  std::string error_group;       // the group of \VORLANX\ERROR made last (see FoldersOfArchive)
  // Where the archive in hand's failures go: its group, or \VORLANX\ERROR
  // itself when the group cannot be used (and before the first archive).
  std::string error_folder = kErrorFolder;
  std::map<std::string, std::string> programs;  // a program's name -> the path the batch names
  std::map<std::string, BatchCommandText, std::less<>>
      commands;  // a command as written -> its batch text
  // The DOS paths of the programs the batch runs (its archivers, the
  // scanner, MOVE), none of which a drop may convert; worked out at its
  // first file, as the settings fix them for the whole drop.
  std::vector<std::string> own_programs;
  bool own_programs_known = false;  // own_programs is worked out
  TextBuffer line;             // the line being written, kept so that writing one allocates nothing
  TextBuffer pending;          // lines for the open batch file not handed to it yet
  bool add_comment = false;    // the comment file can be read from drive C: by the archivers
  bool strip_comment = false;  // the empty file that strips a comment was made
  std::unique_ptr<File> file;  // the batch file, open while the drop writes it; or none
  std::unordered_set<std::string> in_the_way;  // archive folders a file stands in the way of
};

struct Run {
  explicit Run(Platform& on);

  Platform& platform;         // the machine: messages, files, clock, the batch's start
  Settings settings;          // what the configuration decided
  FileInHand file;            // the dropped file being handled
  BatchInProgress batch;      // the batch being written
  std::unique_ptr<File> log;  // the log, open while a drop writes it; or none
  bool told_of_held;          // a drop was refused for held originals: the end need not repeat it
  LogDate log_date;           // set by the log banner
  bool log_refused;           // the log path was refused at the banner: no line is written
  bool built_in_settings;     // no configuration file was found: the defaults are in use
  // Set from another thread (a window being closed) to stop the drop in
  // hand at its next file; the drop then writes no batch and starts none.
  std::atomic<bool> stop_drop{false};
};

// Takes `dos_path`, as dropped, as the file in hand: the path itself, and
// the same without its extension (a dot in a directory name is none).
void TakeFile(FileInHand& file, const std::string& dos_path);

}  // namespace vorlanx
