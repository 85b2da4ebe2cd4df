// The recognition's messages with their one "%s" filled in.
#pragma once

#include <string>
#include <string_view>

namespace vorlanx {

// `format` with `value` in place of its "%s". The result grows with the
// value, so that a long path is never cut short.
inline std::string FillIn(std::string_view format, std::string_view value) {
  const std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  std::string out(format.substr(0, at));
  out += value;
  out += format.substr(at + 2);
  return out;
}

}  // namespace vorlanx
