// Text helpers every layer shares: DOS's upper-casing, the names DOS keeps
// for itself, the one filler of "%s" patterns that messages are made from,
// and the filler of the named placeholders of command texts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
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
// a device: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CLOCK$, and
// DOSBox's EMMXXXX0 (expanded memory) and MSCD001 (CD-ROM). DOS opens the
// device for it, whatever the extension.
bool IsDosDeviceName(std::string_view name);

// True when `word` names one of the commands of the DOS command interpreter
// (DOSBox's): a line naming one runs no program, and no file of that name
// can stand in for it.
bool IsInterpreterCommand(std::string_view word);

// Where the last component of a path begins: just after its last character
// from `separators`, 0 when it has none.
std::size_t FileNameStart(std::string_view path, std::string_view separators = "\\/:");

// `text` with every '%' doubled: how a text must stand in a batch file,
// since the command interpreter reads a single one as the start of a
// variable.
std::string DoublePercents(std::string_view text);
// The same as a view: `text` itself when it has no '%', as nearly every
// path has; else the doubled text, kept in `made`.
std::string_view DoublePercentsView(std::string_view text, std::string& made);

// `pattern` with each "%s", left to right, replaced by the next of `values`
// (a "%s" without a value becomes nothing). Values are inserted whole and
// never scanned again, so a '%' in a path stays as it is.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

// A named placeholder of a command text ("$Archive") and what stands for it.
struct Placeholder {
  std::string_view name;   // as the text spells it, '$' included
  std::string_view value;  // the text put in its place, as it is
};

// `pattern` with every occurrence of a placeholder's name replaced by its
// value. Values are inserted whole and never scanned again; text that names
// no placeholder (a '$' of its own) stays as it is. Of two names that begin
// alike the longer must come first.
std::string FillPlaceholders(std::string_view pattern, std::span<const Placeholder> values);

}  // namespace vorlanx
