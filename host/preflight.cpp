#include "host/preflight.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/text.h"

namespace vorlanx {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

void SkipBlanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// Blanks and equal signs, as IF skips them ("ERRORLEVEL == 1").
void SkipBlanksAndEquals(const std::string& s, std::size_t& i) {
  while (i < s.size() && (IsBlank(s[i]) || s[i] == '=')) ++i;
}

// The word at i, up to a blank; i is left after it.
std::string TakeWord(const std::string& s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && !IsBlank(s[i])) ++i;
  return s.substr(start, i - start);
}

// Where the command of a line starts: after blanks and any "@".
std::size_t CommandStart(const std::string& s) {
  std::size_t i = 0;
  SkipBlanks(s, i);
  while (i < s.size() && s[i] == '@') {
    ++i;
    SkipBlanks(s, i);
  }
  return i;
}

// The line with its redirections ("<FILE", ">FILE", ">>FILE") taken out and
// cut at a pipe, as the interpreter does before it reads the command.
std::string WithoutRedirections(const std::string& line) {
  if (line.find_first_of("<>|") == std::string::npos) return line;  // most lines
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
std::string CommandWord(const std::string& s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && !IsBlank(s[i]) && s[i] != '/' && s[i] != '=') ++i;
  return s.substr(start, i - start);
}

// The command an IF line carries after its condition, "" when it has none.
std::string IfCommand(const std::string& s, std::size_t i) {
  SkipBlanksAndEquals(s, i);
  // Any number of NOTs.
  while (s.size() - i >= 3 && UpperCase(s.substr(i, 3)) == "NOT" &&
         (i + 3 == s.size() || IsBlank(s[i + 3]) || s[i + 3] == '=')) {
    i += 3;
    SkipBlanksAndEquals(s, i);
  }
  const std::string up = UpperCase(s.substr(i));
  if (up.rfind("ERRORLEVEL", 0) == 0) {
    i += 10;
    SkipBlanksAndEquals(s, i);
    TakeWord(s, i);  // the number
  } else if (up.rfind("EXIST", 0) == 0 && s.size() > i + 5 && IsBlank(s[i + 5])) {
    i += 5;
    SkipBlanks(s, i);
    TakeWord(s, i);  // the file
  } else {
    // STRING1==STRING2
    const std::size_t eq = s.find("==", i);
    if (eq == std::string::npos) return {};
    i = eq + 2;
    SkipBlanksAndEquals(s, i);
    while (i < s.size() && !IsBlank(s[i]) && s[i] != '=') ++i;
  }
  SkipBlanksAndEquals(s, i);
  return s.substr(i);
}

// The program a command (redirections taken out) names, "" for none.
std::string ProgramOfCommand(const std::string& command) {
  std::size_t i = CommandStart(command);
  if (i == command.size() || command[i] == ':') return {};  // empty line or label
  const std::string word = CommandWord(command, i);
  if (word.empty()) return {};
  // "X:" changes the drive.
  if (word.size() == 2 && word[1] == ':') return {};
  // An internal command may be run together with its argument ("CD\X",
  // "ECHO."); the interpreter tries the part before a '.' or '\'.
  const std::string name = word.substr(0, word.find_first_of(".\\"));
  if (IsInterpreterCommand(name)) {
    const std::string up = UpperCase(name);
    const std::size_t rest = i - (word.size() - name.size());
    if (up == "IF") return ProgramOfCommand(IfCommand(command, rest));
    if (up == "CALL" || up == "LH" || up == "LOADHIGH") {
      return ProgramOfCommand(command.substr(rest));
    }
    return {};
  }
  return word;
}

// The directory a CD or CHDIR line changes to, "" for any other line or
// one that changes nothing.
std::string ChangeDirTarget(const std::string& line) {
  const std::string command = WithoutRedirections(line);
  std::size_t i = CommandStart(command);
  const std::string word = CommandWord(command, i);
  const std::string name = UpperCase(word.substr(0, word.find_first_of(".\\")));
  if (name != "CD" && name != "CHDIR") return {};
  i -= word.size() - name.size();
  SkipBlanks(command, i);
  const std::string target = TakeWord(command, i);
  return target.rfind('/', 0) == 0 ? std::string() : target;  // "CD /?" asks for help
}

// The drive a line changes to ("W:", "@W:"), 0 for any other line.
char DriveChange(const std::string& line) {
  std::string command = WithoutRedirections(line);
  while (!command.empty() && IsBlank(command.back())) command.pop_back();
  const std::size_t i = CommandStart(command);
  if (command.size() != i + 2 || command[i + 1] != ':') return 0;
  const char drive = UpperChar(command[i]);
  return drive >= 'A' && drive <= 'Z' ? drive : 0;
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
  std::string text = line;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return ProgramOfCommand(WithoutRedirections(text));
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
bool FromDriveRoot(const std::string& dir) {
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
  const std::string line(text);
  const std::string target = ChangeDirTarget(line);
  if (!target.empty()) {
    const DosLocation dir = ResolveDosPath(target, cwd_);
    if (dir.drive == cwd_.drive) cwd_ = dir;  // CD on another drive leaves this one
    return;
  }
  if (const char drive = DriveChange(line)) {
    const auto same = [drive](const DosLocation& l) { return l.drive == drive; };
    left_.erase(std::remove_if(left_.begin(), left_.end(),
                               [&](const DosLocation& l) { return l.drive == cwd_.drive; }),
                left_.end());
    left_.push_back(cwd_);
    const auto back = std::find_if(left_.begin(), left_.end(), same);
    cwd_ = back != left_.end() ? *back : DosLocation{drive, {}};
    return;
  }
  const std::string program = NamedProgram(line);
  if (program.empty()) return;
  // A file of the batch itself, whose lines come here too.
  if (!called_.empty() && called_.count(UpperCase(program)) != 0) return;
  // A name with a path from a drive's root, or one without a path on a
  // path of such directories, is found at the same files wherever the
  // batch stands.
  const bool has_path = program.find_first_of("\\:") != std::string::npos;
  const bool anywhere = has_path ? FromDriveRoot(program) : path_from_roots_;
  const std::string upper = UpperCase(program);
  if (!looked_up_.insert(anywhere ? upper : upper + "|" + DosPathText(cwd_)).second) return;
  const FoundProgram found = FindProgram(program, run_path_, cwd_, probe_);
  if (!found.path.empty() && found.unrunnable.empty()) return;
  if (missing_names_.insert(upper).second) missing_.push_back({program, found.unrunnable});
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
