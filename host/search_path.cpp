#include "host/search_path.h"

#include <cstdlib>

namespace vorlanx {

std::vector<std::string> HostPathDirectories() {
  std::vector<std::string> dirs;
  const char* p = std::getenv("PATH");
  if (!p) return dirs;
  std::string dir;
  for (const char* c = p;; ++c) {
    if (*c == ':' || *c == '\0') {
      dirs.push_back(dir.empty() ? "." : dir);
      dir.clear();
      if (*c == '\0') break;
    } else {
      dir += *c;
    }
  }
  return dirs;
}

}  // namespace vorlanx
