// One run of the program: the platform it runs on, the settings in force,
// the file in hand and the log's start-up date. Every step of a drop is
// handed this record; nothing of it is program-wide.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/settings.h"
#include "platform/name_table.h"
#include "platform/platform.h"
#include "recognition/archivers.h"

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

// What the batch being written holds so far; set anew at every drop.
struct BatchInProgress {
  unsigned archives = 0;                        // archives it holds
  bool whole = true;                            // every write of it succeeded
  NameTable<bool> new_archives;                 // the paths its creations make, in any case
  std::map<std::string, std::string> programs;  // a program's name -> the path the batch names
  std::map<std::string, std::string, std::less<>>
      commands;                // a command as written -> its batch text
  std::string line;            // the line being written, kept so that writing one allocates nothing
  std::string pending;         // lines for the open batch file not handed to it yet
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
};

// Takes `dos_path`, as dropped, as the file in hand: the path itself, and
// the same without its extension (a dot in a directory name is none).
void TakeFile(FileInHand& file, const std::string& dos_path);

}  // namespace vorlanx
