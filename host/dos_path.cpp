#include "host/dos_path.h"

#include <algorithm>

#include "platform/text.h"

namespace vorlanx {

namespace {

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kSpecial = "!#$%&'()-@^_`{}~";
  return kSpecial.find(c) != std::string_view::npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

bool IsDosName(const std::string& name) {
  const std::string_view all(name);
  const std::size_t dot = all.find('.');
  const std::string_view base = all.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

DosLocation ResolveDosPath(std::string_view path, const DosLocation& cwd) {
  DosLocation out = cwd;
  if (path.size() >= 2 && path[1] == ':') {
    const char drive = UpperChar(path[0]);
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
