/*
 * Splits the host's PATH into directories and tries a program's possible file names in each, so an
 * earlier directory wins over a later one; nothing is cached, and each search reads the
 * environment again.
 */
#include "host/search_path.h"

#include "host/os.h"

namespace vorlanx {

std::vector<std::string> HostPathDirectories() {
  std::vector<std::string> dirs;
  if (!os::HasEnvironment("PATH")) return dirs;
  const std::string path = os::Environment("PATH");
  std::string dir;
  // The closing NUL ends an entry just as a separator does, so the last one is kept: with ':' as
  // separator, "a::b" gives "a", "." and "b".
  for (const char* c = path.c_str();; ++c) {
    if (*c == os::PathListSeparator() || *c == '\0') {
      dirs.push_back(dir.empty() ? "." : dir);
      dir.clear();
      if (*c == '\0') break;
    } else {
      dir += *c;
    }
  }
  return dirs;
}

std::string ProgramDirectory() {
  std::string self = os::ProgramPath();
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  self.erase(slash);
  return self;
}

std::string FindExecutable(const std::string& program) {
  if (os::NamesFolder(program)) return os::IsExecutable(program) ? program : "";
  for (const std::string& dir : HostPathDirectories()) {
    for (const std::string& name : os::ProgramFileNames(program)) {
      const std::string candidate = dir + "/" + name;
      if (os::IsExecutable(candidate)) return candidate;
    }
  }
  return {};
}

}  // namespace vorlanx
