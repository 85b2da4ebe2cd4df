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

namespace {

// What DOSBox's short name for a host name is made from: the name
// upper-cased without its blanks (and without the dots it starts with,
// when the part after its first dot is longer than three letters), the
// length of its part before the first dot, and whether it has a dot.
struct ShortNameParts {
  std::string name;  // upper-cased, blanks and leading dots taken out as DOSBox does
  std::size_t base;  // letters before the first dot of `name`
  bool dot;          // `name` has a dot
  bool made;         // DOSBox makes a short name for it whatever else is in the folder
};

ShortNameParts PartsOf(std::string_view host_name) {
  ShortNameParts parts{{}, 0, false, false};
  for (char c : host_name) {
    if (c == ' ') {
      parts.made = true;
    } else {
      parts.name += UpperChar(c);
    }
  }
  std::size_t dot = parts.name.find('.');
  if (dot != std::string::npos && parts.name.size() - dot > 4) {
    parts.name.erase(0, parts.name.find_first_not_of('.'));
    parts.made = true;
    dot = parts.name.find('.');
  }
  parts.dot = dot != std::string::npos;
  parts.base = parts.dot ? dot : parts.name.size();
  if (parts.base > 8) parts.made = true;
  return parts;
}

}  // namespace

bool NeedsDosBoxShortName(std::string_view host_name) {
  return PartsOf(host_name).made;
}

bool DosBoxMayShortenTo(std::string_view host_name, std::string_view dos_name) {
  const ShortNameParts parts = PartsOf(host_name);
  const std::string wanted = UpperCase(std::string(dos_name));
  // The extension DOSBox gives it: a dot and up to three letters of the
  // last extension.
  const std::string ext =
      parts.dot ? parts.name.substr(parts.name.rfind('.')).substr(0, 4) : std::string();
  // "<letters>~<number><ext>" for a number of each length, the letters
  // shortened so that the name before the extension holds at most 8.
  for (std::size_t digits = 1; digits <= 6; ++digits) {
    const std::size_t letters = parts.base + digits + 1 > 8 ? 8 - digits - 1 : parts.base;
    std::string made = parts.name.substr(0, letters) + "~";
    const std::size_t number_at = made.size();
    made += std::string(digits, '#') + ext;
    made = made.substr(0, 12);
    // A dot with nothing after it is dropped.
    if (made.size() > 1 && made.back() == '.') made.pop_back();
    if (made.size() != wanted.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < made.size() && same; ++i) {
      if (i >= number_at && i < number_at + digits) {
        same = wanted[i] >= '0' && wanted[i] <= '9' && !(i == number_at && wanted[i] == '0');
      } else {
        same = wanted[i] == made[i];
      }
    }
    if (same) return true;
  }
  return false;
}

}  // namespace vorlanx
