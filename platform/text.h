// Text helpers every layer shares: DOS's upper-casing and the one filler of
// "%s" patterns that messages and command texts are made from.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vorlanx {

// a to z upper-cased, every other byte as it is: how DOS compares names and
// how configuration lines are read.
inline char UpperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperCase(std::string s);

// True when a and b are equal ignoring the case of a to z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// True when `name`'s base (the part before its dot) is a name DOS keeps for
// a device: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CLOCK$. DOS
// opens the device for it, whatever the extension.
bool IsDosDeviceName(std::string_view name);

// Where the last component of a path begins: just after its last character
// from `separators`, 0 when it has none.
std::size_t FileNameStart(std::string_view path, std::string_view separators = "\\/:");

// A text as it must stand in a batch file: every '%' doubled, since the
// command interpreter reads a single one as the start of a variable.
std::string BatchPath(std::string_view text);
// The same as a view: `text` itself when it has no '%', as nearly every
// path has; else BatchPath's text, kept in `made`.
std::string_view BatchPathView(std::string_view text, std::string& made);

// `pattern` with each "%s", left to right, replaced by the next of `values`
// (a "%s" without a value becomes nothing). Values are inserted whole and
// never scanned again, so a '%' in a path stays as it is. `next` counts the
// values used, so that one list can fill several patterns in turn.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values,
                   std::size_t& next);

}  // namespace vorlanx
