/*
 * Compares names through UpperChar, recognises reserved names and commands, finds where a file
 * name starts, and fills patterns. The functions share no state. Those that double or replace
 * marks copy from left to right in one pass, so text they insert is never searched for marks
 * again.
 */
#include "platform/text.h"

#include <algorithm>
#include <iterator>

namespace vorlanx {

std::string UpperCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), UpperChar);
  return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperChar(x) == UpperChar(y);
         });
}

bool IsDosDeviceName(std::string_view name) {
  // DOS's own, and those DOSBox 0.74 installs besides: its expanded memory
  // manager's and its CD-ROM extension's (COM1 to COM4 and LPT1 below).
  static constexpr std::string_view kDevices[] = {"CON",    "PRN",      "AUX",    "NUL",
                                                  "CLOCK$", "EMMXXXX0", "MSCD001"};
  // Cut at the first dot, since an extension does not make a device name harmless: "NUL.TXT"
  // counts as NUL. A folder in front is not cut off, so the caller passes a bare name.
  const std::string_view base = name.substr(0, name.find('.'));
  for (std::string_view device : kDevices) {
    if (SameIgnoringCase(base, device)) return true;
  }
  // The length is tested first, which makes base[3] valid and keeps out "COM" and "COM10"; "COM0"
  // fails on the digit.
  return base.size() == 4 &&
         (SameIgnoringCase(base.substr(0, 3), "COM") ||
          SameIgnoringCase(base.substr(0, 3), "LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsInterpreterCommand(std::string_view word) {
  // DOSBox 0.74's own commands.
  static constexpr std::string_view kCommands[] = {
      "ATTRIB", "CALL",   "CD",    "CHDIR", "CHOICE", "CLS",      "COPY", "DEL",
      "DELETE", "DIR",    "ECHO",  "ERASE", "EXIT",   "GOTO",     "HELP", "IF",
      "LH",     "MD",     "MKDIR", "PATH",  "PAUSE",  "LOADHIGH", "RD",   "REM",
      "REN",    "RENAME", "RMDIR", "SET",   "SHIFT",  "SUBST",    "TYPE", "VER",
  };
  // The whole word must match: "CD" does, "CD.." does not.
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&](std::string_view command) { return SameIgnoringCase(word, command); });
}

std::size_t FileNameStart(std::string_view path, std::string_view separators) {
  // A loop of its own: the names of a drop of thousands of files pass here.
  // The separators are nearly always some of '\\', '/' and ':', which a
  // character is tested against first.
  const bool path_separators_only = separators.find_first_not_of("\\/:") == std::string_view::npos;
  // i stays one past the character looked at, so the unsigned count can stop at 0 and i is itself
  // the answer: in "C:\A.ZIP" the backslash at index 2 returns 3.
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (path_separators_only && c != '\\' && c != '/' && c != ':') continue;
    if (separators.find(c) != std::string_view::npos) return i;
  }
  return 0;
}

std::string DoublePercents(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t from = 0;;) {
    const std::size_t percent = text.find('%', from);
    if (percent == std::string_view::npos) {
      out.append(text.substr(from));
      return out;
    }
    out.append(text.substr(from, percent + 1 - from));
    out += '%';
    from = percent + 1;
  }
}

std::string_view DoublePercentsView(std::string_view text, std::string& made) {
  // The result points into the caller's text or into `made`, so both must outlive it; `made` is
  // left as it was when there is no percent sign.
  if (text.find('%') == std::string_view::npos) return text;
  made = DoublePercents(text);
  return made;
}

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 64);
  std::size_t next = 0;
  for (std::size_t from = 0;;) {
    const std::size_t mark = pattern.find("%s", from);
    if (mark == std::string_view::npos) {
      out.append(pattern.substr(from));
      return out;
    }
    out.append(pattern.substr(from, mark - from));
    // A mark beyond the last value is replaced by nothing, and surplus values are ignored.
    if (next < values.size()) out.append(*(values.begin() + next));
    ++next;
    from = mark + 2;
  }
}

std::string FillPlaceholders(std::string_view pattern, std::span<const Placeholder> values) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t from = 0;;) {
    const std::size_t mark = pattern.find('$', from);
    if (mark == std::string_view::npos) {
      out.append(pattern.substr(from));
      return out;
    }
    out.append(pattern.substr(from, mark - from));
    const std::string_view rest = pattern.substr(mark);
    // Names are compared with their '$', and the first match in the order of `values` wins: "$AB"
    // must stand before "$A" to be found. An empty name would match without moving on, so none may
    // be empty.
    const auto named = std::find_if(values.begin(), values.end(), [&](const Placeholder& p) {
      return rest.substr(0, p.name.size()) == p.name;
    });
    // A '$' that starts no known name is kept as text, and the search resumes right after it.
    if (named == values.end()) {
      out += '$';
      from = mark + 1;
    } else {
      out.append(named->value);
      from = mark + named->name.size();
    }
  }
}

}  // namespace vorlanx
