#include "host/platform_settings.h"

#include <ini.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/preflight.h"

namespace vorlanx {

namespace {

struct ParseState {
  PlatformSettingsLoad* load;  // where values and problems go
  std::string working_dir;     // base of a relative drive directory
  std::FILE* file;             // the settings file
  int line;                    // number of the line last read
};

// Reads one line for the parser, counting lines so that a problem can name
// its line.
char* ReadLine(char* str, int num, void* stream) {
  auto* st = static_cast<ParseState*>(stream);
  char* got = std::fgets(str, num, st->file);
  if (got) ++st->line;
  return got;
}

bool Is(const char* a, const char* b) {
  return ::strcasecmp(a, b) == 0;
}

std::string Where(const PlatformSettingsLoad& load, int line) {
  return load.file + " line " + std::to_string(line) + ": ";
}

int OnValue(void* user, const char* section, const char* name, const char* value) {
  auto* st = static_cast<ParseState*>(user);
  const int line = st->line;
  PlatformSettingsLoad& load = *st->load;
  const std::string v = value;
  if (Is(section, "drives") && Is(name, "C")) {
    std::filesystem::path dir(v);
    if (dir.is_relative()) dir = std::filesystem::path(st->working_dir) / dir;
    struct stat sb {};
    if (v.empty() || ::stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
      load.problems.push_back(Where(load, line) + "drive C: directory \"" + v +
                              "\" does not exist; using " + load.values.drive_c);
    } else {
      load.values.drive_c = dir.lexically_normal().string();
    }
  } else if (Is(section, "drives")) {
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
  } else {
    load.problems.push_back(Where(load, line) + "unknown setting [" + section + "] " + name);
  }
  return 1;
}

}  // namespace

PlatformSettings DefaultPlatformSettings(const std::string& working_dir) {
  return {working_dir, "", "dosbox"};
}

std::string PlatformSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/vorlanx/platform.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/vorlanx/platform.ini";
  return {};
}

PlatformSettingsLoad LoadPlatformSettings(const std::string& path, const std::string& working_dir) {
  PlatformSettingsLoad load{DefaultPlatformSettings(working_dir), {}, {}};
  if (path.empty()) return load;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return load;
  load.file = path;
  ParseState st{&load, working_dir, f, 0};
  const int bad_line = ::ini_parse_stream(ReadLine, &st, OnValue, &st);
  std::fclose(f);
  if (bad_line > 0) {
    load.problems.push_back(Where(load, bad_line) +
                            "malformed line (expected [section] or key = value)");
  }
  return load;
}

}  // namespace vorlanx
