#include "shell/host/runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/batch.h"
#include "shell/host/host_fs.h"
#include "shell/host/host_platform.h"

extern char** environ;

namespace vorlanx {

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), Upper);
  return s;
}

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

// The commands of DOSBox 0.74's own interpreter: a line naming one of
// these runs no program.
bool IsInternalCommand(const std::string& word) {
  static const char* const kInternal[] = {
      "ATTRIB", "CALL",   "CD",    "CHDIR", "CHOICE", "CLS",      "COPY", "DEL",
      "DELETE", "DIR",    "ECHO",  "ERASE", "EXIT",   "GOTO",     "HELP", "IF",
      "LH",     "MD",     "MKDIR", "PATH",  "PAUSE",  "LOADHIGH", "RD",   "REM",
      "REN",    "RENAME", "RMDIR", "SET",   "SHIFT",  "SUBST",    "TYPE", "VER",
  };
  const std::string up = UpperText(word);
  return std::any_of(std::begin(kInternal), std::end(kInternal),
                     [&](const char* name) { return up == name; });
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
  std::string out;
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
  while (s.size() - i >= 3 && UpperText(s.substr(i, 3)) == "NOT" &&
         (i + 3 == s.size() || IsBlank(s[i + 3]) || s[i + 3] == '=')) {
    i += 3;
    SkipBlanksAndEquals(s, i);
  }
  const std::string up = UpperText(s.substr(i));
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
  if (IsInternalCommand(name)) {
    const std::string up = UpperText(name);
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
  const std::string name = UpperText(word.substr(0, word.find_first_of(".\\")));
  if (name != "CD" && name != "CHDIR") return {};
  i -= word.size() - name.size();
  SkipBlanks(command, i);
  const std::string target = TakeWord(command, i);
  return target.rfind('/', 0) == 0 ? std::string() : target;  // "CD /?" asks for help
}

// An absolute DOS path ("C:\ARC\PKZIP.EXE") for `path` taken against `cwd`
// ("C:\QUIBTMP"), with "." and ".." applied.
std::string AbsoluteDosPath(const std::string& path, const std::string& cwd) {
  char drive = cwd.empty() ? 'C' : Upper(cwd[0]);
  std::string rest = path;
  std::string base = cwd.size() > 3 ? cwd.substr(3) : std::string();
  if (rest.size() >= 2 && rest[1] == ':') {
    if (Upper(rest[0]) != drive) base.clear();  // another drive: from its root
    drive = Upper(rest[0]);
    rest.erase(0, 2);
  }
  if (!rest.empty() && rest[0] == '\\') base.clear();
  std::vector<std::string> parts;
  auto add = [&parts](const std::string& text) {
    std::string part;
    for (std::size_t k = 0; k <= text.size(); ++k) {
      if (k == text.size() || text[k] == '\\') {
        if (part == "..") {
          if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
          parts.push_back(part);
        }
        part.clear();
      } else {
        part += text[k];
      }
    }
  };
  add(base);
  add(rest);
  std::string out{drive, ':', '\\'};
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "\\" : "") + parts[k];
  return out;
}

// The names DOS tries for a program: as written with a runnable extension,
// or with each of them added; none for another extension.
std::vector<std::string> Candidates(const std::string& program) {
  const std::size_t slash = program.find_last_of("\\:");
  const std::string last = slash == std::string::npos ? program : program.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) return {program + ".COM", program + ".EXE", program + ".BAT"};
  const std::string ext = UpperText(last.substr(dot + 1));
  if (ext == "COM" || ext == "EXE" || ext == "BAT") return {program};
  return {};
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// Why a host directory cannot be mounted, "" when it can.
std::string MountProblem(const std::string& what, const std::string& dir) {
  if (dir.empty()) return what + " is not set";
  if (std::any_of(dir.begin(), dir.end(),
                  [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; })) {
    return what + " \"" + dir +
           "\" cannot be mounted in DOSBox (it holds a quote or a control character)";
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return what + " \"" + dir + "\" is not a directory";
  }
  return {};
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The host path of the DOSBox executable, "" when there is none.
std::string FindExecutable(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  for (const std::string& dir : HostPathDirectories()) {
    const std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}

std::string ReadHostFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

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

std::string FindProgram(const std::string& program, const std::string& run_path,
                        const std::string& cwd, const DosFileExists& exists) {
  const std::vector<std::string> names = Candidates(program);
  const bool has_path = program.find_first_of("\\:") != std::string::npos;
  std::vector<std::string> dirs;
  if (has_path) {
    dirs.push_back("");
  } else {
    std::stringstream entries(run_path);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
      std::size_t b = 0;
      SkipBlanks(entry, b);
      std::size_t e = entry.size();
      while (e > b && IsBlank(entry[e - 1])) --e;
      if (e > b) dirs.push_back(entry.substr(b, e - b));
    }
  }
  for (const std::string& dir : dirs) {
    for (const std::string& name : names) {
      std::string full = name;
      if (!dir.empty())
        full = (dir.back() == '\\' || dir.back() == ':') ? dir + name : dir + "\\" + name;
      const std::string absolute = AbsoluteDosPath(full, cwd);
      if (exists(absolute)) return absolute;
    }
  }
  return {};
}

std::vector<std::string> MissingPrograms(const std::string& batch_text, const std::string& run_path,
                                         const DosFileExists& exists) {
  std::vector<std::string> missing;
  std::vector<std::string> seen;  // upper-cased names already looked up
  std::string cwd = "C:\\";
  std::stringstream lines(batch_text);
  std::string line;
  while (std::getline(lines, line, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string target = ChangeDirTarget(line);
    if (!target.empty()) {
      const std::string dir = AbsoluteDosPath(target, cwd);
      if (dir[0] == cwd[0]) cwd = dir;  // CD on another drive leaves this one
      continue;
    }
    const std::string program = NamedProgram(line);
    if (program.empty()) continue;
    const std::string key = UpperText(program) + "|" + cwd;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    if (!FindProgram(program, run_path, cwd, exists).empty()) continue;
    const bool listed = std::any_of(missing.begin(), missing.end(), [&](const std::string& m) {
      return UpperText(m) == UpperText(program);
    });
    if (!listed) missing.push_back(program);
  }
  return missing;
}

DosFileExists HostFileExists(const RunnerSettings& settings) {
  return [drive_dir = settings.drive_dir, tools_dir = settings.tools_dir](const std::string& dos) {
    if (dos.size() < 3 || dos[1] != ':') return false;
    const char drive = Upper(dos[0]);
    std::string host;
    if (drive == 'C') {
      host = DosToHost(drive_dir, dos);
    } else if (drive == kToolsDrive && !tools_dir.empty()) {
      host = DosToHost(tools_dir, dos.substr(2));
    }
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
}

std::string DosToolsDir() {
  std::vector<std::string> dirs;
  std::array<char, 4096> exe{};
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n > 0) {
    std::string self(exe.data(), static_cast<std::size_t>(n));
    self.erase(self.rfind('/'));
    dirs.push_back(self + "/dos");
    dirs.push_back(self + "/../lib/vorlanx/dos");
  }
#ifdef VORLANX_DOS_TOOLS_DIR
  dirs.push_back(VORLANX_DOS_TOOLS_DIR);
#endif
  for (const std::string& dir : dirs) {
    struct stat st {};
    if (::stat((dir + "/MOVE.COM").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir;
  }
  return {};
}

std::vector<std::string> DosboxArguments(const RunnerSettings& settings, std::string* error) {
  std::string problem = MountProblem("Drive C:'s directory", settings.drive_dir);
  if (problem.empty()) problem = MountProblem("The DOS tools' directory", settings.tools_dir);
  if (!problem.empty()) {
    if (error) *error = problem;
    return {};
  }
  const std::string tools_drive{kToolsDrive};
  const std::vector<std::string> commands = {
      "CONFIG -set cpu cycles=max",
      "MOUNT C " + Quoted(settings.drive_dir),
      "MOUNT " + tools_drive + " " + Quoted(settings.tools_dir),
      "C:",
      "PATH " + RunPath(settings.dos_path),
      "CD \\",
      std::string("CALL ") + kBatchFile,
      "EXIT",
  };
  std::vector<std::string> args = {settings.program, "-conf", "/dev/null", "-noautoexec"};
  for (const std::string& c : commands) {
    args.push_back("-c");
    args.push_back(BatchPath(c));
  }
  return args;
}

StartResult StartBatch(const RunnerSettings& settings, int lock_fd) {
  StartResult result;
  const std::string program = FindExecutable(settings.program);
  if (program.empty()) {
    result.error = "DOSBox, which runs the batch, cannot be found (\"" + settings.program +
                   "\"). Install it (Debian: apt-get install dosbox) or name it in "
                   "platform.ini, section [runner], program=.";
    return result;
  }
  const std::vector<std::string> args = DosboxArguments(settings, &result.error);
  if (args.empty()) return result;

  // The preflight: a program that DOS cannot find sets no exit code, so the
  // delete line after it would destroy an archive that nothing extracted.
  bool read_ok = false;
  const std::string batch = ReadHostFile(DosToHost(settings.drive_dir, kBatchFile), &read_ok);
  if (!read_ok) {
    result.error = std::string("The batch file ") + kBatchFile + " cannot be read.";
    return result;
  }
  result.missing = MissingPrograms(batch, RunPath(settings.dos_path), HostFileExists(settings));
  if (!result.missing.empty()) {
    std::string names;
    for (const std::string& m : result.missing) names += (names.empty() ? "" : ", ") + m;
    const std::string path =
        settings.dos_path.empty() ? "no DOS path is set" : "the DOS path is " + settings.dos_path;
    result.error = "The batch was not started: DOS cannot find " + names +
                   " on its path or where the batch names it (" + path +
                   "; set it in platform.ini, [dos] path =).";
    return result;
  }

  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls are made.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  const bool headless =
      !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER");
  if (headless) env_store.push_back("SDL_VIDEODRIVER=dummy");
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) envp.push_back(*e);
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out_fd =
      settings.console_log.empty()
          ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
          : ::open(settings.console_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int report[2] = {-1, -1};  // the child writes errno here when exec fails
  if (in_fd < 0 || out_fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    result.error = std::string("DOSBox cannot be started: ") + std::strerror(errno) + ".";
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
    return result;
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    // Own session: a Ctrl-C at the terminal must not stop a running batch.
    ::setsid();
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    // The lock is handed on; every other inherited descriptor is closed.
    int keep[2] = {lock_fd > 2 ? lock_fd : -1, report[1]};
    if (keep[0] > keep[1]) std::swap(keep[0], keep[1]);
    if (lock_fd > 2) ::fcntl(lock_fd, F_SETFD, 0);
    unsigned low = 3;
    for (int k : keep) {
      if (k < 0 || static_cast<unsigned>(k) < low) continue;
      if (static_cast<unsigned>(k) > low) ::close_range(low, static_cast<unsigned>(k) - 1, 0);
      low = static_cast<unsigned>(k) + 1;
    }
    ::close_range(low, ~0U, 0);
    ::execve(program.c_str(), argv.data(), envp.data());
    const int err = errno;
    [[maybe_unused]] const ssize_t w = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  const int fork_errno = errno;
  ::close(in_fd);
  ::close(out_fd);
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    result.error = std::string("DOSBox cannot be started: ") + std::strerror(fork_errno) + ".";
    return result;
  }
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    WaitBatch(pid);
    result.error =
        "DOSBox (" + program + ") cannot be started: " + std::strerror(child_errno) + ".";
    return result;
  }
  result.pid = pid;
  return result;
}

int WaitBatch(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BatchEnded(int pid) {
  if (pid <= 0) return true;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  return r != 0;
}

}  // namespace vorlanx
