// The host's operating system calls on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/os.h"

// Carries out the host's portable calls as POSIX system calls, many of them a single call whose
// result becomes a bool, a descriptor or -1, with errno left to tell why one failed. The stat
// calls share one conversion into FileInfo, and both ways of opening a file share one conversion
// of flags. The longest path is running a program: StartProcess forks, execs and learns over a
// pipe whether the exec worked; WaitProcess or ProcessEnded then reaps the pid it returned, and
// EndProcess signals its group. Once reaped, a pid must not be used again, since the system may
// give the number to another process.
extern char** environ;

namespace vorlanx::os {

namespace {

Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kRegular;
  if (S_ISDIR(mode)) return Kind::kFolder;
  if (S_ISLNK(mode)) return Kind::kLink;
  return Kind::kOther;
}

FileInfo InfoFrom(const struct stat& st) {
  FileInfo info;
  info.kind = KindOf(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.links = static_cast<std::uint64_t>(st.st_nlink);
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky: 0100644
  // becomes 0644.
  info.perms = st.st_mode & 07777;
  info.mine = st.st_uid == ::getuid();
  info.changed = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  return info;
}

// The access mode is a value in the two lowest bits, not a flag, so it is compared after masking:
// kWrite | kCreate | kAppend is 37, 37 & 3 is 1, which gives O_WRONLY, and the other bits add
// O_CREAT and O_APPEND. kNoOtherReader has no counterpart here and is passed over. O_CLOEXEC is
// set every time, so a descriptor reaches a started program only when StartProcess clears it.
int PosixFlags(unsigned flags) {
  int f = O_CLOEXEC | O_NOCTTY;
  f |= (flags & 3) == kWrite ? O_WRONLY : (flags & 3) == kReadWrite ? O_RDWR : O_RDONLY;
  if (flags & kCreate) f |= O_CREAT;
  if (flags & kExclusive) f |= O_EXCL;
  if (flags & kTruncate) f |= O_TRUNC;
  if (flags & kAppend) f |= O_APPEND;
  if (flags & kNoFollow) f |= O_NOFOLLOW;
  if (flags & kNoBlock) f |= O_NONBLOCK;
  return f;
}

}  // namespace

bool Info(const std::string& path, FileInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  info = InfoFrom(st);
  return true;
}

bool LinkInfo(const std::string& path, FileInfo& info) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  info = InfoFrom(st);
  return true;
}

bool InfoOf(int fd, FileInfo& info) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  info = InfoFrom(st);
  return true;
}

// Entries are appended to what the vector already holds, and those read before an error stay in
// it.
bool ListFolder(const std::string& path, std::vector<Entry>& entries) {
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return false;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      const Kind kind = e->d_type == DT_REG       ? Kind::kRegular
                        : e->d_type == DT_DIR     ? Kind::kFolder
                        : e->d_type == DT_LNK     ? Kind::kLink
                        : e->d_type == DT_UNKNOWN ? Kind::kUnknown
                                                  : Kind::kOther;
      entries.push_back({name, kind});
    }
    errno = 0;
  }
  // Kept across closedir, which may set errno itself.
  const int read_error = errno;
  ::closedir(d);
  errno = read_error;
  return read_error == 0;
}

int Open(const std::string& path, unsigned flags, unsigned perms) {
  return ::open(path.c_str(), PosixFlags(flags), static_cast<mode_t>(perms));
}

int OpenFolder(const std::string& path) {
  // O_PATH gives a descriptor that serves as a starting point for openat but cannot be read or
  // listed; it needs no read permission on the folder.
  return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int OpenIn(int folder_fd, const std::string& name, unsigned flags) {
  // No permissions are passed, so kCreate must not be among the flags. An absolute `name` would
  // make the system ignore folder_fd.
  return ::openat(folder_fd, name.c_str(), PosixFlags(flags));
}

long Read(int fd, void* buf, std::size_t n) {
  return ::read(fd, buf, n);
}

long ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset) {
  return ::pread(fd, buf, n, static_cast<off_t>(offset));
}

long Write(int fd, const void* buf, std::size_t n) {
  return ::write(fd, buf, n);
}

std::int64_t SeekTo(int fd, std::int64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
}

bool Close(int fd) {
  return ::close(fd) == 0;
}

bool SetPerms(int fd, unsigned perms) {
  return ::fchmod(fd, static_cast<mode_t>(perms)) == 0;
}

int Duplicate(int fd) {
  // The duplicate shares the file offset and any flock with the original, so the lock lasts until
  // both are closed.
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

bool TryLock(int fd) {
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

std::FILE* StreamOf(int fd, const char* mode) {
  return ::fdopen(fd, mode);
}

bool StreamSeek(std::FILE* f, std::int64_t offset, int whence) {
  return ::fseeko(f, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t StreamTell(std::FILE* f) {
  return ::ftello(f);
}

std::size_t StreamWrite(const void* buf, std::size_t n, std::FILE* f) {
  return ::fwrite_unlocked(buf, 1, n, f);
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool RemoveFolder(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

bool MakeFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0755) == 0;
}

bool Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS means the file system or kernel lacks this kind of rename; any other error,
  // such as EEXIST for a taken name, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system that cannot refuse a taken name in a rename: a second
  // link, which fails on one, and the first removed.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // The file now has both names. If the old one cannot be removed, the new one is taken back, and
  // errno keeps the first failure rather than the outcome of that cleanup.
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
  }
  return true;
}

bool CanWriteIn(const std::string& path) {
  // Making an entry in a folder takes search permission as well as write permission.
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool Writable(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

bool NamesFolder(const std::string& program) {
  return program.find('/') != std::string::npos;
}

std::vector<std::string> ProgramFileNames(const std::string& program) {
  return {program};
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  // The type is checked too, because X_OK also succeeds for a folder that may be searched.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string MakeUniqueFolder(const std::string& prefix) {
  // mkdtemp overwrites the six X's in place, so it works on this function's own string.
  std::string dir = prefix + "XXXXXX";
  return ::mkdtemp(dir.data()) != nullptr ? dir : std::string();
}

bool SetChanged(const std::string& path, const Time& changed) {
  // UTIME_OMIT leaves the access time as it is; only the modification time is set.
  const struct timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT},
                                    {.tv_sec = static_cast<time_t>(changed.seconds),
                                     .tv_nsec = static_cast<long>(changed.nanoseconds)}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(path);
}

std::string TextOf(const std::filesystem::path& path) {
  return path.string();
}

std::string GenericPath(const std::string& path) {
  return path;
}

std::string NativePath(const std::string& path) {
  return path;
}

bool IsFullPath(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

bool CodePageCanWrite(const std::string&) {
  return true;  // the arguments pass as the bytes they are
}

bool CanonicalPath(const std::string& path, std::string& canonical) {
  std::error_code ec;
  const std::filesystem::path c = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  canonical = c.string();
  return true;
}

bool IsRoot(std::string_view path) {
  return path == "/";
}

char PathListSeparator() {
  return ':';
}

const char* NullDevice() {
  return "/dev/null";
}

std::string TempFolder() {
  return "/tmp";
}

bool WithoutScreen() {
  return !HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY") &&
         !HasEnvironment("SDL_VIDEODRIVER");
}

std::string ProgramPath() {
  std::array<char, 4096> exe{};
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so the length comes from its result.
  return std::string(exe.data(), static_cast<std::size_t>(n));
}

// A variable that is set but empty gives "", not the fallback.
std::string Environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : fallback;
}

bool HasEnvironment(const char* name) {
  return std::getenv(name) != nullptr;
}

std::string HomeFolder() {
  return Environment("HOME");
}

std::string UserSettingsFolder() {
  const std::string xdg = Environment("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg + "/vorlanx";
  const std::string home = HomeFolder();
  if (!home.empty()) return home + "/.config/vorlanx";
  return {};
}

std::string DefaultRunnerProgram() {
  return "dosbox";
}

std::string HowToInstallDosbox() {
  return "Debian: apt-get install dosbox";
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

std::uint64_t ProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

bool ProgressOnTerminal(int fd) {
  const std::string term = Environment("TERM");
  return IsTerminal(fd) && !term.empty() && term != "dumb";
}

void PrepareProcess() {
  // A launcher may hand SIGCHLD over ignored: a started program's exit
  // status would then be lost, and a batch that ended well would count as
  // killed.
  std::signal(SIGCHLD, SIG_DFL);
}

std::vector<std::string> CommandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool Matches(const std::string& pattern, const std::string& text, bool path) {
  return ::fnmatch(pattern.c_str(), text.c_str(), path ? FNM_PATHNAME : 0) == 0;
}

// Returns a pid only once the exec has succeeded; a failure in the child comes back through the
// `report` pipe as an errno value and is reaped here.
long StartProcess(const ProcessStart& start, std::string& error) {
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls are made.
  std::vector<char*> argv;
  for (const std::string& a : start.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> extra = start.extra;
  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) envp.push_back(*e);
  // These pointers lead into the strings of `extra`, which must not change or grow until the exec.
  for (std::string& e : extra) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Opened before the child changes folder, so a relative output path is taken against the
  // caller's folder.
  const int out_fd = ::open(start.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int report[2] = {-1, -1};  // the child writes errno here when exec fails
  if (in_fd < 0 || out_fd < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    if (in_fd >= 0) ::close(in_fd);
    if (out_fd >= 0) ::close(out_fd);
    return -1;
  }
  const int lock_fd = start.inherit;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Own session: a Ctrl-C at the terminal must not stop a running batch.
    ::setsid();
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(out_fd, 2);
    // The lock is handed on; every other inherited descriptor is closed.
    int keep[2] = {lock_fd > 2 ? lock_fd : -1, report[1]};
    // Sorted so that the gaps around the kept descriptors can be closed in one upward pass. With
    // the lock at 7 and the pipe at 9, the loop closes 3 to 6, then 8, and the last call closes 10
    // and up. A lock of -1 sorts first and is skipped.
    if (keep[0] > keep[1]) std::swap(keep[0], keep[1]);
    // Cleared in the child alone, so the parent's descriptor stays close-on-exec for other
    // programs it starts.
    if (lock_fd > 2) ::fcntl(lock_fd, F_SETFD, 0);
    unsigned low = 3;
    for (int k : keep) {
      if (k < 0 || static_cast<unsigned>(k) < low) continue;
      if (static_cast<unsigned>(k) > low) ::close_range(low, static_cast<unsigned>(k) - 1, 0);
      low = static_cast<unsigned>(k) + 1;
    }
    ::close_range(low, ~0U, 0);
    if (::chdir(start.folder.c_str()) == 0) {
      ::execve(start.program.c_str(), argv.data(), envp.data());
    }
    // Reached when either chdir or execve failed; errno is from whichever it was.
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
    error = std::strerror(fork_errno);
    return -1;
  }
  // The pipe's write end is close-on-exec: a successful exec closes it and the read returns 0,
  // while a failed one delivers a whole int. The parent must have closed its own write end first,
  // or the read would never see the end.
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    // The child is exiting with 127; waiting for it leaves no zombie behind.
    WaitProcess(pid);
    error = std::strerror(child_errno);
    return -1;
  }
  return pid;
}

int WaitProcess(long pid) {
  // waitpid takes 0 and negative numbers as groups or any child, so they are refused.
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(static_cast<pid_t>(pid), &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With WNOHANG waitpid returns 0 while the process runs, its pid once ended, and -1 when it is no
// child of ours; the last two count as ended. `status` may be null.
bool ProcessEnded(long pid, int* status) {
  if (status) *status = -1;
  if (pid <= 0) return true;
  int st = 0;
  const pid_t r = ::waitpid(static_cast<pid_t>(pid), &st, WNOHANG);
  if (r == pid && status && WIFEXITED(st)) *status = WEXITSTATUS(st);
  return r != 0;
}

// StartProcess gave the child its own session, so its pid is also its group's number and -pid
// reaches its children too. The process still has to be reaped afterwards.
void EndProcess(long pid, bool force) {
  const int sig = force ? SIGKILL : SIGTERM;
  // The whole group, or the process alone should it lead none.
  if (::kill(static_cast<pid_t>(-pid), sig) != 0) ::kill(static_cast<pid_t>(pid), sig);
}

}  // namespace vorlanx::os
