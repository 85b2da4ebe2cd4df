/*
 * Turns DOS path text into a drive with components and back, working on the text alone: no disk is
 * consulted, and the current directory comes in as an argument.
 */
#include "platform/dos_path.h"

#include "platform/text.h"

namespace vorlanx {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

DosLocation ResolveDosPath(std::string_view path, const DosLocation& cwd) {
  DosLocation out = cwd;
  if (path.size() >= 2 && path[1] == ':') {
    const char drive = UpperChar(path[0]);
    // From C:\IN, "D:X" gives D:\X but "C:X" gives C:\IN\X. A lower-case cwd.drive would never
    // match and would lose its parts.
    if (drive != cwd.drive) out = {drive, {}};
    path.remove_prefix(2);
  }
  if (!path.empty() && IsSeparator(path[0])) out.parts.clear();

  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!out.parts.empty()) out.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      out.parts.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (IsSeparator(c)) {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  return out;
}

std::string DosPathText(const DosLocation& location) {
  std::string out{location.drive, ':', '\\'};
  for (std::size_t i = 0; i < location.parts.size(); ++i) {
    out += (i ? "\\" : "") + location.parts[i];
  }
  return out;
}

}  // namespace vorlanx
