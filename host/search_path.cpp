#include "host/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

std::string ProgramDirectory() {
  std::array<char, 4096> exe{};
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return {};
  std::string self(exe.data(), static_cast<std::size_t>(n));
  self.erase(self.rfind('/'));
  return self;
}

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindExecutable(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  for (const std::string& dir : HostPathDirectories()) {
    const std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace vorlanx
