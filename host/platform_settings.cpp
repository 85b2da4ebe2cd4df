/*
 * Turns an INI text into the settings in force. One load record, filled with the defaults first,
 * is passed by reference through reading, line parsing and the handling of each setting. A value
 * that fails its check leaves what stood before and adds a text to the record's problems, so
 * loading goes on to the next line. The file name must be in the record before parsing begins,
 * since the texts for bad lines start with it.
 */
#include "host/platform_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/os.h"
#include "host/preflight.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

bool Is(const std::string& a, const char* b) {
  return SameIgnoringCase(a, b);
}

std::string Where(const PlatformSettingsLoad& load, int line) {
  return load.file + " line " + std::to_string(line) + ": ";
}

// Carriage return counts as a blank because Parse splits at the line feed alone, so a CR LF file
// would otherwise leave one at the end of each value.
std::string Trimmed(const std::string& s) {
  const std::size_t start = s.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  return s.substr(start, s.find_last_not_of(" \t\r") - start + 1);
}

// A path with "~" or "~/..." at its start taken as the home folder.
std::string WithHome(const std::string& path) {
  // With the home folder /home/alice, "~/dos" becomes /home/alice/dos: only the "~" is dropped and
  // the slash stays. "~bob/dos" is returned unchanged.
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  const std::string home = os::HomeFolder();
  return !home.empty() ? home + path.substr(1) : path;
}

// The stall setting: whole seconds, 0 to a day.
void OnStall(PlatformSettingsLoad& load, int line, const std::string& value) {
  // At most six characters, all digits, keeps std::stol from overflowing or throwing. A sign fails
  // the test, and so does "0000600", by its length.
  const bool digits = !value.empty() && value.size() <= 6 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const long seconds = digits ? std::stol(value) : -1;
  // The -1 of a malformed text falls under the same report as a number out of range: 86400 is
  // taken, 86401 is not.
  if (seconds < 0 || seconds > kLongestStallSeconds) {
    // The value reported as used is the one in force, which an earlier line may have set.
    load.problems.push_back(Where(load, line) + "the stall \"" + value +
                            "\" is no number of seconds from 0 to " +
                            std::to_string(kLongestStallSeconds) + "; using " +
                            std::to_string(load.values.stall_seconds));
    return;
  }
  load.values.stall_seconds = seconds;
}

// A yes-or-no setting: yes, no, true, false, on, off, 1, 0, in any case;
// a bad value keeps `flag` as it is.
void OnFlag(PlatformSettingsLoad& load, int line, const std::string& name, const std::string& value,
            bool& flag) {
  static const char* const kYes[] = {"yes", "true", "on", "1"};
  static const char* const kNo[] = {"no", "false", "off", "0"};
  for (const char* word : kYes) {
    if (Is(value, word)) {
      flag = true;
      return;
    }
  }
  for (const char* word : kNo) {
    if (Is(value, word)) {
      flag = false;
      return;
    }
  }
  load.problems.push_back(Where(load, line) + "the " + name + " setting \"" + value +
                          "\" is neither yes nor no; using " + (flag ? "yes" : "no"));
}

// Takes one setting; a bad value is noted as a problem of its line.
void OnValue(PlatformSettingsLoad& load, const std::string& working_dir, int line,
             const std::string& section, const std::string& name, const std::string& value) {
  // Home expansion serves the path-like settings; stall and verify are given the raw value, and
  // problem texts quote it as the user wrote it.
  const std::string v = WithHome(value);
  if (Is(section, "drives") && Is(name, "C")) {
    std::filesystem::path dir = os::PathOf(v);
    if (dir.is_relative()) dir = os::PathOf(working_dir) / dir;
    os::FileInfo sb;
    // An empty value has to be refused by itself: joined to the working directory above, it would
    // name that directory and pass as an existing folder. `sb` is looked at only when this is
    // true.
    const bool exists = !v.empty() && os::Info(os::TextOf(dir), sb);
    if (!exists || sb.kind != os::Kind::kFolder) {
      load.problems.push_back(Where(load, line) + "drive C: directory \"" + value + "\" " +
                              (exists ? "is not a folder" : "does not exist") + "; using " +
                              load.values.drive_c);
    } else {
      // Normalizing works on the text alone: "/a/b/../c" becomes "/a/c" without asking the file
      // system, so symbolic links are not resolved.
      load.values.drive_c = os::TextOf(dir.lexically_normal());
    }
  } else if (Is(section, "drives")) {
    // Drive C: was matched before, so any other name in the section ends here.
    load.problems.push_back(Where(load, line) + "only drive C: can be mapped, not " + name);
  } else if (Is(section, "dos") && Is(name, "path")) {
    // Read once, one way, for both DOSBox and the preflight.
    load.values.dos_path = NormalizedDosPath(v);
  } else if (Is(section, "runner") && Is(name, "program")) {
    if (v.empty()) {
      load.problems.push_back(Where(load, line) + "the runner program is empty; using " +
                              load.values.runner_program);
    } else {
      load.values.runner_program = v;
    }
  } else if (Is(section, "runner") && Is(name, "stall")) {
    OnStall(load, line, value);
  } else if (Is(section, "batch") && Is(name, "verify")) {
    OnFlag(load, line, "verify", value, load.values.verify);
  } else {
    load.problems.push_back(Where(load, line) + "unknown setting [" + section + "] " + name);
  }
}

// Reads the INI text line by line, each line whole: "[section]", "key =
// value" (or "key : value"), comments from a ';' or '#' at a line's start
// or a ';' after a blank.
void Parse(PlatformSettingsLoad& load, const std::string& working_dir, const std::string& text) {
  std::string section;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed ends at the end of the text; `pos` then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    // A UTF-8 byte order mark would hide a "[" at the start of the first line.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    // In "path = C:\ARC;C:\TBAV ; tools" the first semicolon follows a letter and stays in the
    // value; the second follows a blank and starts the comment.
    for (std::size_t c = line.find(';'); c != std::string::npos; c = line.find(';', c + 1)) {
      if (c == 0 || line[c - 1] == ' ' || line[c - 1] == '\t') {
        // A comment: the rest of the line.
        line.erase(c);
        break;
      }
    }
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close != std::string::npos) {
        section = Trimmed(line.substr(1, close - 1));
        continue;
      }
    } else if (const std::size_t sep = line.find_first_of("=:"); sep != std::string::npos) {
      // Only the first separator splits, so "path = C:\ARC" keeps the colon of its drive.
      OnValue(load, working_dir, number, section, Trimmed(line.substr(0, sep)),
              Trimmed(line.substr(sep + 1)));
      continue;
    }
    // Reached by a line without a separator, and by a "[" never closed, even if that line holds an
    // equal sign.
    load.problems.push_back(Where(load, number) +
                            "malformed line (expected [section] or key = value)");
  }
}

// The file's text; false, with the problem noted, when it is there but
// cannot be read. A pipe or device is not opened for reading at all: it
// could keep the program waiting.
bool ReadSettingsFile(PlatformSettingsLoad& load, const std::string& path, std::string& text) {
  const int fd = os::Open(path, os::kRead | os::kNoBlock);
  // The reason arrives as finished text, so closing the descriptor here cannot change the errno it
  // was made from.
  const auto unreadable = [&](const std::string& why) {
    load.problems.push_back(path + " cannot be read (" + why + ")");
    load.unreadable = true;
    if (fd >= 0) os::Close(fd);
    return false;
  };
  if (fd < 0) {
    if (errno == ENOENT) return false;
    return unreadable(std::strerror(errno));
  }
  os::FileInfo st;
  // The kind is asked of the open descriptor, not of the path, so the file checked is the one
  // read.
  if (!os::InfoOf(fd, st)) return unreadable(std::strerror(errno));
  if (st.kind != os::Kind::kRegular) return unreadable("it is not a regular file");
  char buf[4096];
  for (;;) {
    const long got = os::Read(fd, buf, sizeof buf);
    // A read interrupted by a signal is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return unreadable(std::strerror(errno));
    if (got == 0) break;
    text.append(buf, static_cast<std::size_t>(got));
  }
  os::Close(fd);
  return true;
}

}  // namespace

PlatformSettings DefaultPlatformSettings(const std::string& working_dir) {
  return {.drive_c = working_dir,
          .dos_path = "",
          .runner_program = os::DefaultRunnerProgram(),
          .stall_seconds = kDefaultStallSeconds,
          .verify = true};
}

std::string UserSettingsFolder() {
  return os::UserSettingsFolder();
}

std::string PlatformSettingsPath() {
  const std::string folder = UserSettingsFolder();
  return folder.empty() ? folder : folder + "/platform.ini";
}

PlatformSettingsLoad LoadPlatformSettings(const std::string& path, const std::string& working_dir) {
  PlatformSettingsLoad load{DefaultPlatformSettings(working_dir), {}, {}, false};
  if (path.empty()) return load;
  std::string text;
  // False covers a missing file and an unreadable one: both keep the defaults and an empty file
  // name, and only `unreadable` tells them apart.
  if (!ReadSettingsFile(load, path, text)) return load;
  load.file = path;
  Parse(load, working_dir, text);
  return load;
}

}  // namespace vorlanx
