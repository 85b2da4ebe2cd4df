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

}  // namespace

bool IsDosName(std::string_view name) {
  const std::string_view all = name;
  const std::size_t dot = all.find('.');
  const std::string_view base = all.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : all.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

}  // namespace vorlanx
