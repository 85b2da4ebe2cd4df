#include "host/dosbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/work_folders.h"
#include "host/drive.h"
#include "host/dropped_path.h"
#include "host/search_path.h"
#include "platform/text.h"

extern char** environ;

namespace vorlanx {

namespace {

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// `path` made absolute against the current directory: DOSBox runs in
// another one.
std::string Absolute(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// The host path of the batch's copy in `dir`: THEBATCH.BAT.
std::string BatchCopyFile(const std::string& dir) {
  return dir + "/" + (kBatchFile + 1);
}

// The copy's folders of drive C: `drive_dir` begin with this name: the
// folders' common start and a short hash of the drive's canonical path, so
// that a new batch of the drive finds its earlier copies.
std::string BatchCopyPrefix(const std::string& drive_dir) {
  std::error_code ec;
  std::string drive = std::filesystem::weakly_canonical(drive_dir, ec).string();
  if (ec) drive = drive_dir;
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (const unsigned char c : drive) hash = (hash ^ c) * 1099511628211ULL;
  static const char kHex[] = "0123456789abcdef";
  std::string prefix = "vorlanx-batch-";
  for (int shift = 60; shift >= 0; shift -= 4) prefix += kHex[(hash >> shift) & 15];
  return prefix + "-";
}

// The lines of each block of archives run from a file of their own,
// CALLed from the copy of THEBATCH.BAT: DOSBox finds a GOTO's label by
// reading its batch file from the start. The files lie in folders of this
// many, so that no folder DOSBox lists is large.
constexpr unsigned kBlocksPerFolder = 100;

// The DOS path of block `n` (1, 2, ...) on the batch's drive, and its
// folder's host path in the copy's folder `dir`.
std::string BlockDosPath(unsigned n) {
  return std::string{kBatchDrive, ':', '\\'} + std::to_string(n / kBlocksPerFolder) + "\\" +
         std::to_string(n) + ".BAT";
}
std::string BlockFolder(const std::string& dir, unsigned n) {
  return dir + "/" + std::to_string(n / kBlocksPerFolder);
}

// Writes all of `text` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the read-only file `path` holding `text`; false with errno set
// when it cannot.
bool WriteNewFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, text);
  const int err = errno;
  if (::close(fd) != 0 || !ok) {
    if (ok) return false;
    errno = err;
    return false;
  }
  return true;
}

// Writes the batch's copy line by line into the copy's folder: the lines
// before the first archive, and a CALL of each block's own file, into
// THEBATCH.BAT; the lines of each block of kArchivesPerBlock archives, from
// its first archive's marker line on, into the block's file. An archive's
// label lies in its own lines, so in the file of its GOTOs. Every line that
// runs is handed to the preflight in the order it runs, the CALL before
// the lines it calls.
class SplitCopy {
 public:
  SplitCopy(std::string dir, int top, ProgramCheck& check)
      : dir_(std::move(dir)), top_fd_(top), check_(check) {}

  // One line of the batch, its line break taken off or not; false with
  // errno set when the copy cannot be written.
  bool Line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.starts_with(kArchiveMarker) && archives_++ % kArchivesPerBlock == 0) {
      if (!EndBlock()) return false;
      ++blocks_;
      if (blocks_ % kBlocksPerFolder == 0 || blocks_ == 1) {
        if (::mkdir(BlockFolder(dir_, blocks_).c_str(), 0755) != 0) return false;
      }
      const std::string call = "CALL " + BlockDosPath(blocks_);
      check_.CalledBatch(BlockDosPath(blocks_));
      check_.Line(call);
      ((top_ += call) += kCrLf);
      if (top_.size() >= kFlushAt && !FlushTop()) return false;
    }
    check_.Line(line);
    std::string& into = blocks_ == 0 ? top_ : block_;
    (into.append(line)) += kCrLf;
    if (blocks_ == 0 && top_.size() >= kFlushAt) return FlushTop();
    return true;
  }

  // Writes what is left; false with errno set when it cannot.
  bool End() { return EndBlock() && FlushTop(); }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;

  bool FlushTop() {
    const bool ok = WriteAll(top_fd_, top_);
    top_.clear();
    return ok;
  }
  bool EndBlock() {
    if (blocks_ == 0) return true;
    const std::string file = BlockFolder(dir_, blocks_) + "/" + std::to_string(blocks_) + ".BAT";
    const bool ok = WriteNewFile(file, block_);
    block_.clear();
    return ok;
  }

  std::string dir_;        // the copy's folder
  int top_fd_;             // THEBATCH.BAT of the copy
  ProgramCheck& check_;    // the preflight, fed every line that runs
  std::string top_;        // THEBATCH.BAT's lines not yet written
  std::string block_;      // the lines of the block in hand
  unsigned archives_ = 0;  // the archives' marker lines seen so far
  unsigned blocks_ = 0;    // the blocks' files begun so far
};

// Where a batch's copy is made: a directory of its own, and what became of
// the file read into it.
struct BatchCopy {
  std::string dir;    // the copy's directory; "" when none was made
  bool read_ok;       // the batch file of drive C: was read whole
  std::string error;  // why no copy was made; "" when one was
};

// Makes a directory of its own for the batch's copy in `base` (outside
// drive C:, see BatchCopyBase), its name beginning with `prefix`, and
// copies the batch file `source` into it, cut into THEBATCH.BAT and one
// file per block of archives (SplitCopy), handing each line to `check` as it is
// copied: what the check reads is what runs, and the batch is never held
// whole in memory.
BatchCopy CopyBatch(const std::string& source, const std::string& base, const std::string& prefix,
                    ProgramCheck& check) {
  BatchCopy copy{.dir = {}, .read_ok = false, .error = {}};
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    copy.error = std::string("The batch file ") + kBatchFile + " cannot be read.";
    return copy;
  }
  std::string dir = base + "/" + prefix + "XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    copy.read_ok = true;
    copy.error = "The batch was not started: no folder for its copy can be made in " + base + " (" +
                 std::strerror(errno) + ").";
    ::close(in);
    return copy;
  }
  const std::string file = BatchCopyFile(dir);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
  bool written = fd >= 0;
  bool read_ok = true;
  int err = errno;
  SplitCopy split(dir, fd, check);
  std::string partial;  // a line that the last block ended in the middle of
  std::vector<char> block(1 << 16);
  while (written) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      read_ok = got == 0;
      err = errno;
      break;
    }
    const std::string_view text(block.data(), static_cast<std::size_t>(got));
    for (std::size_t start = 0; written && start < text.size();) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        partial.append(text.substr(start));
        break;
      }
      if (partial.empty()) {
        written = split.Line(text.substr(start, end - start));
      } else {
        partial.append(text.substr(start, end - start));
        written = split.Line(partial);
        partial.clear();
      }
      if (!written) err = errno;
      start = end + 1;
    }
  }
  if (written && !partial.empty()) written = split.Line(partial);
  if (written) written = split.End();
  if (!written) err = errno;
  ::close(in);
  if (fd >= 0 && ::close(fd) != 0) written = false;
  copy.read_ok = read_ok;
  if (!read_ok) {
    RemoveBatchCopy(dir);
    copy.error = std::string("The batch file ") + kBatchFile + " cannot be read.";
    return copy;
  }
  if (!written) {
    RemoveBatchCopy(dir);
    copy.error = "The batch was not started: its copy in " + dir + " cannot be written (" +
                 std::strerror(err) + ").";
    return copy;
  }
  copy.dir = dir;
  return copy;
}

}  // namespace

std::string BatchCopyBase(const std::string& drive_dir, const char* tmpdir,
                          const std::string& fallback, std::string* error) {
  // True when `dir` is drive C:'s folder or lies within it, links followed:
  // a DOS program could then reach the copy through drive C:.
  const auto on_drive = [&drive_dir](const std::string& dir) {
    std::error_code ec;
    const std::string drive = std::filesystem::weakly_canonical(drive_dir, ec).string();
    if (ec || drive.empty()) return true;
    const std::string inside = std::filesystem::weakly_canonical(dir, ec).string();
    if (ec) return true;
    return inside == drive || drive == "/" || inside.starts_with(drive + "/");
  };
  std::string base = tmpdir && *tmpdir == '/' ? tmpdir : fallback;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (!MountProblem("TMPDIR", base).empty() || on_drive(base)) base = fallback;
  if (on_drive(base)) {
    *error = "The batch was not started: the folder for its read-only copy, " + base +
             ", lies inside drive C:'s folder " + drive_dir +
             ", where a program the batch runs could rewrite it. Set TMPDIR to a folder "
             "outside drive C:, then drop the files again.";
    return {};
  }
  return base;
}

void RemoveBatchCopy(const std::string& batch_dir) {
  if (batch_dir.empty()) return;
  // Links are removed, never followed.
  std::error_code ec;
  std::filesystem::remove_all(batch_dir, ec);
}

void RemoveEarlierBatchCopies(const std::string& base, const std::string& drive_dir) {
  const std::string prefix = BatchCopyPrefix(drive_dir);
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(base, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only a folder of ours, as mkdtemp names it.
    struct stat st {};
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6 ||
        ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
      continue;
    }
    RemoveBatchCopy(it->path().string());
  }
}

std::string MountProblem(const std::string& what, const std::string& dir) {
  if (dir.empty()) return what + " is not set";
  std::string mounted = dir;
  while (mounted.size() > 1 && mounted.back() == '/') mounted.pop_back();
  if (mounted.size() > kLongestMountedDirectory) {
    return what + " \"" + dir + "\" cannot be mounted in DOSBox: its path has " +
           std::to_string(mounted.size()) + " characters, and DOSBox takes at most " +
           std::to_string(kLongestMountedDirectory) + ". Use a directory with a shorter path";
  }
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

DosFileProbe HostFileProbe(const std::string& drive_dir, const std::string& tools_dir) {
  return [drive_dir, tools_dir](const std::string& dos) -> DosFile {
    if (dos.size() < 3 || dos[1] != ':') return {false, {}};
    const char drive = UpperChar(dos[0]);
    std::string host;
    const std::string* root = nullptr;  // the host folder of the file's drive
    if (drive == 'C') {
      host = DosToHost(drive_dir, dos);
      root = &drive_dir;
    } else if (drive == kToolsDrive && !tools_dir.empty()) {
      host = DosToHost(tools_dir, dos.substr(2));
      root = &tools_dir;
    } else if (drive == kDosboxDrive) {
      return {IsDosboxProgram(dos), {}};
    }
    // A name that DOS may take for another file (a twin that differs in
    // case, another's short name) would have DOSBox run a program that was
    // never looked at here: it counts as one that cannot run, whether a
    // file of its own spelling is there or not.
    if (root != nullptr) {
      DirectoryIndex folders;
      const std::string why =
          WhyPathIsAmbiguous(*root, ResolveDosPath(dos, {drive, {}}).parts, folders);
      if (!why.empty()) return {true, dos + " may not be the file DOS runs: " + why};
    }
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {false, {}};
    char head[kExeHeaderSize] = {};
    std::ifstream in(host, std::ios::binary);
    in.read(head, sizeof head);
    const std::string first(head, static_cast<std::size_t>(in.gcount()));
    return {true, WhyNotRunnable(dos, static_cast<std::uint64_t>(st.st_size), first)};
  };
}

std::string DosToolsDir() {
  std::vector<std::string> dirs;
  if (const std::string self = ProgramDirectory(); !self.empty()) {
    dirs.push_back(self + "/dos");
    dirs.push_back(self + "/../lib/vorlanx/dos");
  }
  for (const std::string& dir : dirs) {
    struct stat st {};
    if (::stat((dir + "/MOVE.COM").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return dir;
  }
  return {};
}

std::vector<std::string> DosboxArguments(const RunnerSettings& settings, std::string* error) {
  std::string problem = MountProblem("Drive C:'s directory", settings.drive_dir);
  if (problem.empty()) problem = MountProblem("The DOS tools' directory", settings.tools_dir);
  if (problem.empty()) problem = MountProblem("The batch's directory", settings.batch_dir);
  if (!problem.empty()) {
    if (error) *error = problem;
    return {};
  }
  const std::string tools_drive{kToolsDrive};
  const std::string batch_drive{kBatchDrive};
  const std::vector<std::string> commands = {
      "CONFIG -set cpu cycles=max",
      "MOUNT C " + Quoted(settings.drive_dir),
      "MOUNT " + tools_drive + " " + Quoted(settings.tools_dir),
      "MOUNT " + batch_drive + " " + Quoted(settings.batch_dir) + " -t cdrom",
      "C:",
      "PATH " + RunPath(settings.dos_path),
      "CD \\",
      "CALL " + batch_drive + ":" + kBatchFile,
      "EXIT",
  };
  std::vector<std::string> args = {settings.program, "-conf", "/dev/null", "-noautoexec"};
  for (const std::string& c : commands) {
    args.push_back("-c");
    args.push_back(DoublePercents(c));
  }
  return args;
}

DosboxStart StartDosbox(const RunnerSettings& settings, int lock_fd) {
  DosboxStart result;
  const std::string program = FindExecutable(settings.program);
  if (program.empty()) {
    result.error = "DOSBox, which runs the batch, cannot be found (\"" + settings.program +
                   "\"). Install it (Debian: apt-get install dosbox) or name it in "
                   "platform.ini, section [runner], program=.";
    return result;
  }
  // DOSBox runs in the host folder of \QUIBTMP: every other directory it
  // is given is absolute.
  RunnerSettings run = settings;
  run.drive_dir = Absolute(settings.drive_dir);
  run.tools_dir = Absolute(settings.tools_dir);
  // The root, for the check of the other directories; the copy's folder is
  // made below. (Built, not assigned from a literal: GCC 12 at -O3 warns of
  // an overlapping copy there, -Wrestrict.)
  run.batch_dir = std::string(1, '/');
  if (DosboxArguments(run, &result.error).empty()) {
    result.refused = true;
    return result;
  }
  // The batch's header would make the folder; it is made here when it is
  // missing, for DOSBox to start in.
  const std::string work_dir = DosToHost(run.drive_dir, kExtractionRoot);
  if (!work_dir.empty()) ::mkdir(work_dir.c_str(), 0755);
  struct stat work {};
  if (work_dir.empty() || ::stat(work_dir.c_str(), &work) != 0 || !S_ISDIR(work.st_mode)) {
    result.error = std::string("The batch was not started: its work folder C:") + kExtractionRoot +
                   " is missing. Drop the archives again.";
    result.refused = true;
    return result;
  }

  // The preflight: a program that DOS cannot find sets no exit code, so the
  // delete line after it would destroy an archive that nothing extracted.
  // It reads the batch as it is copied where no DOS program can write it:
  // what runs is the copy it has read.
  // The copy lies where no DOS program can write it: outside drive C:.
  const std::string copy_base =
      BatchCopyBase(run.drive_dir, std::getenv("TMPDIR"), "/tmp", &result.error);
  if (copy_base.empty()) {
    result.refused = true;
    return result;
  }
  // The batch lock is held: no batch of this drive runs, and the copies
  // its earlier batches left (one started without waiting for it) are read
  // no more.
  RemoveEarlierBatchCopies(copy_base, run.drive_dir);
  ProgramCheck check(RunPath(settings.dos_path), HostFileProbe(run.drive_dir, run.tools_dir));
  const BatchCopy copy = CopyBatch(DosToHost(run.drive_dir, kBatchFile), copy_base,
                                   BatchCopyPrefix(run.drive_dir), check);
  if (copy.dir.empty()) {
    result.error = copy.error;
    result.refused = !copy.read_ok;
    return result;
  }
  result.missing = check.Missing();
  if (!result.missing.empty()) {
    RemoveBatchCopy(copy.dir);
    result.refused = true;
    std::string names;
    std::string reasons;
    for (const MissingProgram& m : result.missing) {
      if (m.why.empty()) {
        names += (names.empty() ? "" : ", ") + m.name;
      } else {
        reasons += " " + m.why + ".";
      }
    }
    const std::string path =
        settings.dos_path.empty() ? "no DOS path is set" : "the DOS path is " + settings.dos_path;
    result.error = "The batch was not started:";
    if (!names.empty()) {
      result.error += " DOS cannot find " + names + " on its path or where the batch names it (" +
                      path + "; set it in platform.ini, [dos] path =).";
    }
    result.error += reasons;
    return result;
  }
  run.batch_dir = copy.dir;
  const std::vector<std::string> args = DosboxArguments(run, &result.error);
  if (args.empty()) {
    RemoveBatchCopy(run.batch_dir);
    result.refused = true;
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
    RemoveBatchCopy(run.batch_dir);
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
    if (::chdir(work_dir.c_str()) == 0) ::execve(program.c_str(), argv.data(), envp.data());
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
    RemoveBatchCopy(run.batch_dir);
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
    RemoveBatchCopy(run.batch_dir);
    result.error =
        "DOSBox (" + program + ") cannot be started: " + std::strerror(child_errno) + ".";
    return result;
  }
  result.pid = pid;
  result.batch_dir = run.batch_dir;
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

bool BatchEnded(int pid, int* status) {
  if (status) *status = -1;
  if (pid <= 0) return true;
  int st = 0;
  const pid_t r = ::waitpid(pid, &st, WNOHANG);
  if (r == pid && status && WIFEXITED(st)) *status = WEXITSTATUS(st);
  return r != 0;
}

}  // namespace vorlanx
