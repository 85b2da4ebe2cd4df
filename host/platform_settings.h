// The host's own settings, in $XDG_CONFIG_HOME/vorlanx/platform.ini (by
// default ~/.config/vorlanx/platform.ini):
//
//   [drives]
//   C = /home/alice/dos     ; drive C:'s host directory; default: the working directory
//   [dos]
//   path = C:\ARC;C:\TBAV   ; the DOS path the batch runs with; MOVE's drive is added
//   [runner]
//   program = dosbox        ; the DOSBox executable; default: dosbox on the host PATH
//   stall = 600             ; seconds a batch may go without progress before a front
//                           ; that follows it ends DOSBox; 0: never; default 600
//   [batch]
//   verify = yes            ; read each new archive back before its original goes;
//                           ; no: the original goes once the new archive is there
//
// A missing file or key takes the default; a bad value or a malformed line is
// reported (the caller shows it) and the default is used. A file that is
// there but cannot be read (or is no regular file) is reported too, and
// marked: its settings, drive C: among them, are unknown. A path may begin
// with "~", the home folder.
#pragma once

#include <string>
#include <vector>

namespace vorlanx {

// How long a batch may go without progress, by default, before a front
// end that follows it ends DOSBox: long enough for an archiver at work on
// a large archive, short enough that a hung one does not hold its original
// for ever.
inline constexpr long kDefaultStallSeconds = 600;

// The longest stall setting taken: a day.
inline constexpr long kLongestStallSeconds = 24 * 60 * 60;

struct PlatformSettings {
  std::string drive_c;         // host directory of drive C:
  std::string dos_path;        // DOS PATH for the batch, "" for none
  std::string runner_program;  // DOSBox executable, a name on the host PATH or a path
  long stall_seconds =
      kDefaultStallSeconds;  // a batch without progress this long is ended; 0: never
  bool verify = true;        // the batch checks each conversion before the original goes
};

struct PlatformSettingsLoad {
  PlatformSettings values;            // what is in force
  std::string file;                   // the file that was read ("" when none)
  std::vector<std::string> problems;  // one text per bad value or line
  bool unreadable;                    // the file is there but could not be read
};

// The settings with every default, for a program started in `working_dir`.
PlatformSettings DefaultPlatformSettings(const std::string& working_dir);

// The user's folder of Vorlanx's settings: $XDG_CONFIG_HOME/vorlanx, else
// ~/.config/vorlanx ("" when neither variable is set).
std::string UserSettingsFolder();

// Where the settings file lives: platform.ini in that folder ("" when none).
std::string PlatformSettingsPath();

// Reads `path` (a missing file gives the defaults and no problem).
PlatformSettingsLoad LoadPlatformSettings(const std::string& path, const std::string& working_dir);

}  // namespace vorlanx
