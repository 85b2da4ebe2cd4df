#include "host/preflight.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace vorlanx {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// Blanks and equal signs, as IF skips them ("ERRORLEVEL == 1").
void SkipBlanksAndEquals(std::string_view s, std::size_t& i) {
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '=')) ++i;
}

// The word at i, up to a blank; i is left after it.
std::string_view TakeWord(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && !IsBlank(s[i])) ++i;
  return s.substr(start, i - start);
}

// True when `s` begins with `prefix` (upper case), ignoring case.
bool StartsIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// Where the command of a line starts: after blanks and any "@".
std::size_t CommandStart(std::string_view s) {
  std::size_t i = 0;
  SkipBlanks(s, i);
  while (i < s.size() && s[i] == '@') {
    ++i;
    SkipBlanks(s, i);
  }
  return i;
}

// True when the line holds a redirection or a pipe. Every line of a batch
// passes here and nearly none holds one: three scans for a byte, as the C
// library makes them, are faster than one loop testing each byte thrice.
bool HasRedirection(std::string_view line) {
  return std::memchr(line.data(), '<', line.size()) != nullptr ||
         std::memchr(line.data(), '>', line.size()) != nullptr ||
         std::memchr(line.data(), '|', line.size()) != nullptr;
}

// The line with its redirections ("<FILE", ">FILE", ">>FILE") taken out and
// cut at a pipe, as the interpreter does before it reads the command.
std::string WithoutRedirections(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '|') break;
    if (c == '<' || c == '>') {
      ++i;
      if (i < line.size() && line[i] == '>') ++i;
      SkipBlanks(line, i);
      while (i < line.size() && !IsBlank(line[i]) && line[i] != '<' && line[i] != '>' &&
             line[i] != '|') {
        ++i;
      }
      out += ' ';
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The command name at i: it ends at a blank, a switch or an equal sign, as
// the interpreter splits it. i is left after it.
std::string_view CommandWord(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '/' && s[i] != '=') ++i;
  return s.substr(start, i - start);
}

// The part of a command word the interpreter tries as its own command: an
// internal command may be run together with its argument ("CD\X",
// "ECHO."), so the word is cut at a '.' or '\'.
std::string_view InternalName(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && word[n] != '.' && word[n] != '\\') ++n;
  return word.substr(0, n);
}

// The command an IF line carries after its condition, "" when it has none.
std::string_view IfCommand(std::string_view s, std::size_t i) {
  SkipBlanksAndEquals(s, i);
  // Any number of NOTs.
  while (s.size() - i >= 3 && SameIgnoringCase(s.substr(i, 3), "NOT") &&
         (i + 3 == s.size() || IsBlank(s[i + 3]) || s[i + 3] == '=')) {
    i += 3;
    SkipBlanksAndEquals(s, i);
  }
  const std::string_view rest = s.substr(i);
  if (StartsIgnoringCase(rest, "ERRORLEVEL")) {
    i += 10;
    SkipBlanksAndEquals(s, i);
    TakeWord(s, i);  // the number
  } else if (StartsIgnoringCase(rest, "EXIST") && s.size() > i + 5 && IsBlank(s[i + 5])) {
    i += 5;
    SkipBlanks(s, i);
    TakeWord(s, i);  // the file
  } else {
    // STRING1==STRING2
    const std::size_t eq = s.find("==", i);
    if (eq == std::string_view::npos) return {};
    i = eq + 2;
    SkipBlanksAndEquals(s, i);
    while (i < s.size() && !IsBlank(s[i]) && s[i] != '=') ++i;
  }
  SkipBlanksAndEquals(s, i);
  return s.substr(i);
}

// True when `name` is `upper` in any case. Inline, for the names every
// line is tried against.
bool Is(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (UpperChar(name[k]) != upper[k]) return false;
  }
  return true;
}

// What the interpreter makes of a command's name (the word cut as
// InternalName cuts it), as far as the preflight is concerned.
enum class CommandKind {
  kProgram,    // none of its own: the word names a program
  kOwn,        // one of its own that runs no program and moves nowhere
  kIf,         // IF: the command after the condition is the one run
  kCarrier,    // CALL, LH, LOADHIGH: the command after it is the one run
  kChangeDir,  // CD, CHDIR
};

CommandKind KindOf(std::string_view name) {
  // The interpreter's commands are words of 2 to 8 letters: a drive, a
  // path or an extension in the name makes it a program, without a look
  // at the whole list.
  if (name.size() < 2 || name.size() > 8) return CommandKind::kProgram;
  for (const char c : name) {
    if (UpperChar(c) < 'A' || UpperChar(c) > 'Z') return CommandKind::kProgram;
  }
  if (Is(name, "IF")) return CommandKind::kIf;
  if (Is(name, "CD") || Is(name, "CHDIR")) return CommandKind::kChangeDir;
  if (Is(name, "CALL") || Is(name, "LH") || Is(name, "LOADHIGH")) return CommandKind::kCarrier;
  // The ones the batch writer's lines begin with, before the whole list.
  if (Is(name, "MD") || Is(name, "RD") || Is(name, "GOTO") || Is(name, "DEL")) {
    return CommandKind::kOwn;
  }
  return IsInterpreterCommand(name) ? CommandKind::kOwn : CommandKind::kProgram;
}

// The program a command (redirections taken out) names, "" for none; a
// view into `command`.
std::string_view ProgramOfCommand(std::string_view command) {
  std::size_t i = CommandStart(command);
  if (i == command.size() || command[i] == ':') return {};  // empty line or label
  const std::string_view word = CommandWord(command, i);
  if (word.empty()) return {};
  // "X:" changes the drive.
  if (word.size() == 2 && word[1] == ':') return {};
  const std::string_view name = InternalName(word);
  const std::size_t rest = i - (word.size() - name.size());
  switch (KindOf(name)) {
    case CommandKind::kProgram:
      return word;
    case CommandKind::kIf:
      return ProgramOfCommand(IfCommand(command, rest));
    case CommandKind::kCarrier:
      return ProgramOfCommand(command.substr(rest));
    case CommandKind::kOwn:
    case CommandKind::kChangeDir:
      break;
  }
  return {};
}

// The names DOS tries for a program: as written with a runnable extension,
// or with each of them added; none for another extension.
std::vector<std::string> Candidates(const std::string& program) {
  const std::size_t slash = program.find_last_of("\\:");
  const std::string last = slash == std::string::npos ? program : program.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) return {program + ".COM", program + ".EXE", program + ".BAT"};
  const std::string ext = UpperCase(last.substr(dot + 1));
  if (ext == "COM" || ext == "EXE" || ext == "BAT") return {program};
  return {};
}

}  // namespace

bool IsDosboxProgram(const std::string& dos_path) {
  return UpperCase(dos_path) == std::string{kDosboxDrive} + ":\\MOUNT.COM";
}

std::string RunPath(const std::string& dos_path) {
  std::string path{kToolsDrive, ':', '\\'};
  if (!dos_path.empty()) path += ";" + dos_path;
  return path;
}

std::string NamedProgram(const std::string& line) {
  std::string_view text = line;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  if (!HasRedirection(text)) return std::string(ProgramOfCommand(text));
  return std::string(ProgramOfCommand(WithoutRedirections(text)));
}

namespace {

// Why an .EXE header (the file's first bytes, at least kExeHeaderSize)
// does not describe a program within a file of `size` bytes; "" when it
// does. The header's words: bytes in the last 512-byte page (0: a full
// page) at 2, the pages at 4, the header's paragraphs at 8.
std::string WhyNoLoadableExe(const std::string& head, std::uint64_t size) {
  const auto word = [&head](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(head[at]) |
                                      (static_cast<unsigned char>(head[at + 1]) << 8));
  };
  const std::uint64_t last = word(2), pages = word(4), header = word(8) * 16;
  if (pages == 0 || last >= 512) return "its header gives no size";
  const std::uint64_t end = (pages - 1) * 512 + (last == 0 ? 512 : last);
  if (end > size) {
    return "its header gives " + std::to_string(end) + " bytes, the file holds " +
           std::to_string(size);
  }
  if (header < kExeHeaderSize || header >= end) {
    return "its header of " + std::to_string(header) + " bytes leaves no program";
  }
  return {};
}

}  // namespace

std::string WhyNotRunnable(const std::string& name, std::uint64_t size, const std::string& head) {
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : UpperCase(name.substr(dot));
  // A .COM is loaded whole into one 64 KB segment after its 256-byte
  // prefix; an empty one sets no exit code at all. A file that begins with
  // MZ or ZM is loaded as an .EXE, whatever its extension, and only when
  // its header is whole: else DOSBox runs it as a .COM, header and all.
  constexpr std::uint64_t kLargestCom = 65280;
  const std::string signature = head.substr(0, 2);
  const bool exe_header = signature == "MZ" || signature == "ZM";
  if (ext != ".COM" && ext != ".EXE") return {};
  if (exe_header) {
    const std::string why = head.size() < kExeHeaderSize || size < kExeHeaderSize
                                ? std::string("its header is cut short")
                                : WhyNoLoadableExe(head, size);
    if (why.empty()) return {};
    return name + " is no program DOS can run (it begins with " + signature +
           " as an .EXE does, but " + why + ")";
  }
  if (ext == ".COM" && (size == 0 || size > kLargestCom)) {
    return name + " is no program DOS can run (a .COM file must hold 1 to 65,280 bytes)";
  }
  if (ext == ".EXE") {
    return name + " is no program DOS can run (an .EXE file must begin with MZ or ZM)";
  }
  return {};
}

// The entries of a DOS path, the blanks around them taken off, empty ones
// left out.
std::vector<std::string> PathEntries(const std::string& dos_path) {
  std::vector<std::string> dirs;
  std::stringstream entries(dos_path);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    std::size_t b = 0;
    SkipBlanks(entry, b);
    std::size_t e = entry.size();
    while (e > b && IsBlank(entry[e - 1])) --e;
    if (e > b) dirs.push_back(entry.substr(b, e - b));
  }
  return dirs;
}

std::string NormalizedDosPath(const std::string& dos_path) {
  std::string out;
  for (const std::string& entry : PathEntries(dos_path)) {
    if (!out.empty()) out += ';';
    out += entry;
  }
  return out;
}

FoundProgram FindProgram(const std::string& program, const std::string& run_path,
                         const DosLocation& cwd, const DosFileProbe& probe) {
  const std::vector<std::string> names = Candidates(program);
  const bool has_path = program.find_first_of("\\:") != std::string::npos;
  const std::vector<std::string> dirs =
      has_path ? std::vector<std::string>{""} : PathEntries(run_path);
  for (const std::string& dir : dirs) {
    for (const std::string& name : names) {
      std::string full = name;
      if (!dir.empty())
        full = (dir.back() == '\\' || dir.back() == ':') ? dir + name : dir + "\\" + name;
      const std::string absolute = DosPathText(ResolveDosPath(full, cwd));
      const DosFile file = probe(absolute);
      if (file.exists) return {absolute, file.unrunnable};
    }
  }
  return {};
}

namespace {

// True when `dir` names a drive's root or a folder under it ("C:\ARC"):
// what it names does not depend on the current directory.
bool FromDriveRoot(std::string_view dir) {
  return dir.size() >= 3 && dir[1] == ':' && dir[2] == '\\';
}

}  // namespace

ProgramCheck::ProgramCheck(const std::string& run_path, DosFileProbe probe)
    : run_path_(run_path), probe_(std::move(probe)) {
  const std::vector<std::string> dirs = PathEntries(run_path_);
  path_from_roots_ = std::all_of(dirs.begin(), dirs.end(), FromDriveRoot);
}

void ProgramCheck::Line(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  // The line is read in place, as a view: only a line with a redirection
  // (none of the batch writer's) is copied, to take it out.
  std::string without_redirections;
  std::string_view command = text;
  if (HasRedirection(text)) {
    without_redirections = WithoutRedirections(text);
    command = without_redirections;
  }
  std::size_t i = CommandStart(command);
  if (i == command.size() || command[i] == ':') return;  // empty line or label
  const std::string_view word = CommandWord(command, i);
  // "X:" alone changes the drive; each drive keeps its own directory.
  if (word.size() == 2 && word[1] == ':') {
    SkipBlanks(command, i);
    const char drive = UpperChar(word[0]);
    if (i == command.size() && drive >= 'A' && drive <= 'Z') ChangeDrive(drive);
    return;
  }
  const std::string_view name = InternalName(word);
  const CommandKind kind = KindOf(name);
  if (kind == CommandKind::kOwn) return;  // most lines: MD, RD, GOTO
  // "CD dir" and "CHDIR dir" (or "CD\dir") move the batch on its drive; "CD"
  // alone and "CD /?" change nothing.
  if (kind == CommandKind::kChangeDir) {
    i -= word.size() - name.size();
    SkipBlanks(command, i);
    const std::string_view target = TakeWord(command, i);
    if (target.empty() || target[0] == '/') return;
    DosLocation dir = ResolveDosPath(target, cwd_);
    if (dir.drive == cwd_.drive) cwd_ = std::move(dir);  // CD on another drive leaves this one
    return;
  }
  const std::string_view program = ProgramOfCommand(command);
  if (program.empty()) return;
  // A file of the batch itself, whose lines come here too.
  if (!called_.empty() && called_.count(UpperCase(std::string(program))) != 0) return;
  // A name with a path from a drive's root, or one without a path on a
  // path of such directories, is found at the same files wherever the
  // batch stands: it is looked up once, by its name.
  const bool has_path =
      std::any_of(program.begin(), program.end(), [](char c) { return c == '\\' || c == ':'; });
  const bool anywhere = has_path ? FromDriveRoot(program) : path_from_roots_;
  if (anywhere) {
    if (looked_up_.Contains(program)) return;
    looked_up_[program] = true;
  } else {
    const std::string key = std::string(program) + "|" + DosPathText(cwd_);
    if (looked_up_.Contains(key)) return;
    looked_up_[key] = true;
  }
  const std::string named(program);
  const FoundProgram found = FindProgram(named, run_path_, cwd_, probe_);
  if (!found.path.empty() && found.unrunnable.empty()) return;
  if (missing_names_.insert(UpperCase(named)).second) missing_.push_back({named, found.unrunnable});
}

void ProgramCheck::ChangeDrive(char drive) {
  if (drive == cwd_.drive) return;
  const auto back = std::find_if(left_.begin(), left_.end(),
                                 [drive](const DosLocation& l) { return l.drive == drive; });
  DosLocation next{drive, {}};
  if (back != left_.end()) {
    next = std::move(*back);
    left_.erase(back);
  }
  left_.push_back(std::move(cwd_));
  cwd_ = std::move(next);
}

void ProgramCheck::CalledBatch(const std::string& dos_path) {
  called_.insert(UpperCase(dos_path));
}

std::vector<MissingProgram> MissingPrograms(const std::string& batch_text,
                                            const std::string& run_path,
                                            const DosFileProbe& probe) {
  ProgramCheck check(run_path, probe);
  const std::string_view text = batch_text;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    check.Line(text.substr(start, end - start));
    start = end + 1;
  }
  return check.Missing();
}

}  // namespace vorlanx
