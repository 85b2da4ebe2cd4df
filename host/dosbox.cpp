#include "host/dosbox.h"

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
#include "host/os.h"
#include "host/search_path.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// `path` made absolute against the current directory: DOSBox runs in
// another one.
std::string Absolute(const std::string& path) {
  if (path.empty() || os::IsFullPath(path)) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(os::PathOf(path), ec);
  return ec ? path : os::TextOf(absolute);
}

// The host path of the batch's copy in `dir`: THEBATCH.BAT.
std::string BatchCopyFile(const std::string& dir) {
  return dir + "/" + (kBatchFile + 1);
}

// The copy's folders of drive C: `drive_dir` begin with this name: the
// folders' common start and a short hash of the drive's canonical path, so
// that a new batch of the drive finds its earlier copies.
std::string BatchCopyPrefix(const std::string& drive_dir) {
  std::string drive;
  if (!os::CanonicalPath(drive_dir, drive)) drive = drive_dir;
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
    const long n = os::Write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the read-only file `path` holding `text`; false with errno set
// when it cannot.
bool WriteNewFile(const std::string& path, std::string_view text) {
  const int fd = os::Open(path, os::kWrite | os::kCreate | os::kExclusive, 0444);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, text);
  const int err = errno;
  if (!os::Close(fd) || !ok) {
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
        if (!os::MakeFolder(BlockFolder(dir_, blocks_))) return false;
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
  const int in = os::Open(source, os::kRead);
  if (in < 0) {
    copy.error = std::string("The batch file ") + kBatchFile + " cannot be read.";
    return copy;
  }
  const std::string dir = os::MakeUniqueFolder(base + "/" + prefix);
  if (dir.empty()) {
    copy.read_ok = true;
    copy.error = "The batch was not started: no folder for its copy can be made in " + base + " (" +
                 std::strerror(errno) + ").";
    os::Close(in);
    return copy;
  }
  const std::string file = BatchCopyFile(dir);
  const int fd = os::Open(file, os::kWrite | os::kCreate | os::kExclusive, 0444);
  bool written = fd >= 0;
  bool read_ok = true;
  int err = errno;
  SplitCopy split(dir, fd, check);
  std::string partial;  // a line that the last block ended in the middle of
  std::vector<char> block(1 << 16);
  while (written) {
    const long got = os::Read(in, block.data(), block.size());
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
  os::Close(in);
  if (fd >= 0 && !os::Close(fd)) written = false;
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
    std::string drive, inside;
    if (!os::CanonicalPath(drive_dir, drive) || drive.empty()) return true;
    if (!os::CanonicalPath(dir, inside)) return true;
    return os::InsideFolder(inside, drive);
  };
  std::string base = tmpdir && os::IsFullPath(tmpdir) ? tmpdir : fallback;
  base.resize(os::WithoutTrailingSeparators(base).size());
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
  os::RemoveTree(batch_dir);
}

void RemoveEarlierBatchCopies(const std::string& base, const std::string& drive_dir) {
  const std::string prefix = BatchCopyPrefix(drive_dir);
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(os::PathOf(base), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = os::TextOf(it->path().filename());
    const std::string path = os::TextOf(it->path());
    // Only a folder of ours, as MakeUniqueFolder names it.
    os::FileInfo st;
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 6 || !os::LinkInfo(path, st) ||
        st.kind != os::Kind::kFolder || !st.mine) {
      continue;
    }
    RemoveBatchCopy(path);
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
  os::FileInfo st;
  if (!os::Info(dir, st) || st.kind != os::Kind::kFolder) {
    return what + " \"" + dir + "\" is not a directory";
  }
  // DOSBox reads its command line in the system's code page: a character
  // with no form there becomes a look-alike (a Polish L with a stroke an
  // L), and MOUNT could take another folder that happens to be there.
  if (!os::CodePageCanWrite(dir)) {
    return what + " \"" + dir +
           "\" cannot be mounted in DOSBox: DOSBox reads its path in the system's code page, "
           "which has no form for some of its characters. Choose a folder whose path the "
           "system's code page can write";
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
    os::FileInfo st;
    if (host.empty() || !os::Info(host, st) || st.kind != os::Kind::kRegular) return {false, {}};
    char head[kExeHeaderSize] = {};
    std::ifstream in(os::PathOf(host), std::ios::binary);
    in.read(head, sizeof head);
    const std::string first(head, static_cast<std::size_t>(in.gcount()));
    return {true, WhyNotRunnable(dos, st.size, first)};
  };
}

std::string DosToolsDir() {
  std::vector<std::string> dirs;
  if (const std::string self = ProgramDirectory(); !self.empty()) {
    dirs.push_back(self + "/dos");
    dirs.push_back(self + "/../lib/vorlanx/dos");
  }
  for (const std::string& dir : dirs) {
    os::FileInfo st;
    if (os::Info(dir + "/MOVE.COM", st) && st.kind == os::Kind::kRegular) return dir;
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
      "MOUNT C " + Quoted(os::NativePath(settings.drive_dir)),
      // Read-only, as the batch's copy is: the batch's lines trust what MOVE.COM
      // and VCHECK.COM answer, and no DOS program it runs may change or remove them.
      "MOUNT " + tools_drive + " " + Quoted(os::NativePath(settings.tools_dir)) + " -t cdrom",
      "MOUNT " + batch_drive + " " + Quoted(os::NativePath(settings.batch_dir)) + " -t cdrom",
      "C:",
      "PATH " + RunPath(settings.dos_path),
      "CD \\",
      "CALL " + batch_drive + ":" + kBatchFile,
      "EXIT",
  };
  std::vector<std::string> args = {settings.program, "-conf", os::NullDevice(), "-noautoexec"};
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
                   "\"). Install it (" + os::HowToInstallDosbox() +
                   ") or name it in "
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
  if (!work_dir.empty()) os::MakeFolder(work_dir);
  os::FileInfo work;
  if (work_dir.empty() || !os::Info(work_dir, work) || work.kind != os::Kind::kFolder) {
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
  const std::string tmpdir = os::Environment("TMPDIR");
  const std::string copy_base = BatchCopyBase(
      run.drive_dir, tmpdir.empty() ? nullptr : tmpdir.c_str(), os::TempFolder(), &result.error);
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

  os::ProcessStart start{
      .program = program,
      .args = args,
      .folder = work_dir,
      .output = settings.console_log.empty() ? os::NullDevice() : settings.console_log,
      .inherit = lock_fd,
      .extra = {}};
  // With no screen to show it on, DOSBox runs without a window.
  if (os::WithoutScreen()) start.extra.push_back("SDL_VIDEODRIVER=dummy");
  std::string why;
  const long pid = os::StartProcess(start, why);
  if (pid < 0) {
    RemoveBatchCopy(run.batch_dir);
    result.error = "DOSBox (" + program + ") cannot be started: " + why + ".";
    return result;
  }
  result.pid = static_cast<int>(pid);
  result.batch_dir = run.batch_dir;
  return result;
}

int WaitBatch(int pid) {
  return os::WaitProcess(pid);
}

bool BatchEnded(int pid, int* status) {
  return os::ProcessEnded(pid, status);
}

}  // namespace vorlanx
