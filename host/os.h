// The operating system's calls the host makes, in one place: one file per
// system implements them (host/os_posix.cpp, host/os_windows.cpp), chosen
// by the build. Paths are UTF-8 with '/' between their parts (Windows takes
// '/' as it takes '\'); each implementation converts them at the call.
// Descriptors are small integers as POSIX has them; a failed call returns
// false or -1 with errno set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorlanx::os {

// What a name holds, the link itself when it is one.
enum class Kind {
  kUnknown,  // the listing does not say (ask Info)
  kRegular,  // a regular file
  kFolder,   // a folder itself, not a link to one
  kLink,     // a symbolic link; on Windows any reparse point (junctions too)
  kOther,    // a pipe, a device, a socket
};

// A moment as the file system keeps it.
struct Time {
  std::int64_t seconds = 0;      // since 1970-01-01 00:00 UTC
  std::int64_t nanoseconds = 0;  // within that second
  bool operator==(const Time&) const = default;
};

struct FileInfo {
  Kind kind = Kind::kUnknown;
  std::uint64_t size = 0;    // bytes
  std::uint64_t device = 0;  // with `inode`, tells one file from another
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // the names the file has (hard links)
  unsigned perms = 0;       // the POSIX permission bits; 0644 on Windows
  bool mine = true;         // owned by this process's user
  Time changed;             // when its contents last changed
};

// The entry at `path`, a link followed (Info) or not (LinkInfo); of the open
// descriptor `fd` (InfoOf).
bool Info(const std::string& path, FileInfo& info);
bool LinkInfo(const std::string& path, FileInfo& info);
bool InfoOf(int fd, FileInfo& info);

// One entry of a folder's listing.
struct Entry {
  std::string name;  // as the file system spells it
  Kind kind;         // kUnknown where the listing does not say
};
// The entries of the folder `path` but "." and "..", in the order the file
// system lists them; false when it cannot be read.
bool ListFolder(const std::string& path, std::vector<Entry>& entries);

// How Open opens a file: one of kRead, kWrite, kReadWrite, and any of the
// others. A descriptor is never inherited by a started program unless
// handed to it (StartProcess).
enum OpenFlags : unsigned {
  kRead = 0,
  kWrite = 1,
  kReadWrite = 2,
  kCreate = 4,     // made when missing, with `perms`
  kExclusive = 8,  // with kCreate: fails when the name is there
  kTruncate = 16,  // emptied
  kAppend = 32,    // every write at the end
  kNoFollow = 64,  // fails when the name is a link
  kNoBlock = 128,  // a pipe or device does not block the open
  // Fails with EBUSY while another handle reads the file. On Windows a
  // lock ends with the process that took it, though a program it started
  // holds the file open through the handle it was handed: the lock's next
  // taker tells that holder by this. Elsewhere (a flock lock is the open
  // file's, and passes to the program) it asks nothing.
  kNoOtherReader = 256,
};
int Open(const std::string& path, unsigned flags, unsigned perms = 0644);
// The descriptor of the folder `path`, held for OpenIn; -1 where the system
// has none (then files are opened by their whole path).
int OpenFolder(const std::string& path);
// The file `name` of the folder open as `folder_fd`.
int OpenIn(int folder_fd, const std::string& name, unsigned flags);
long Read(int fd, void* buf, std::size_t n);
long ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset);
long Write(int fd, const void* buf, std::size_t n);
std::int64_t SeekTo(int fd, std::int64_t offset);  // from the start
bool Close(int fd);
bool SetPerms(int fd, unsigned perms);
// A second descriptor of the same open file, 3 or above.
int Duplicate(int fd);
// The exclusive lock on the open file `fd`, not waited for: false when
// another holder has it.
bool TryLock(int fd);
// A C stream on the descriptor (which it then owns), and the calls on it
// that take 64-bit offsets.
std::FILE* StreamOf(int fd, const char* mode);
bool StreamSeek(std::FILE* f, std::int64_t offset, int whence);
std::int64_t StreamTell(std::FILE* f);
// Writes to a stream that only one thread uses.
std::size_t StreamWrite(const void* buf, std::size_t n, std::FILE* f);

bool RemoveFile(const std::string& path);
bool RemoveFolder(const std::string& path);  // an empty one
// Removes `path` and, when it is a folder, everything in it. A link (on
// Windows any reparse point, junctions too) is removed itself and never
// gone into, so nothing it leads to is touched. True when nothing is left
// (also when nothing was there).
bool RemoveTree(const std::string& path);
bool MakeFolder(const std::string& path);
// `from` takes the name `to`, replacing what held it.
bool Rename(const std::string& from, const std::string& to);
// `from` takes the name `to` only while nothing holds it: false when
// something does, also when it came there since it was looked for.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Files can be made in the folder `path`.
bool CanWriteIn(const std::string& path);
// `path` can be written (a file) or made in (a folder).
bool Writable(const std::string& path);
// `program` names its folder (a path, not a name to look for on the PATH).
bool NamesFolder(const std::string& program);
// The file names a program named `program` on the PATH may have: itself;
// on Windows also with ".exe" when it has no extension.
std::vector<std::string> ProgramFileNames(const std::string& program);
// `path` is a regular file this user can run.
bool IsExecutable(const std::string& path);
// Makes a new folder whose name is `prefix` followed by six characters of
// its own; its path, "" when it cannot be made.
std::string MakeUniqueFolder(const std::string& prefix);
// Gives the file `path` (not followed when a link) the time `changed`.
bool SetChanged(const std::string& path, const Time& changed);

// The std::filesystem path of a UTF-8 path, and the UTF-8 text of one with
// '/' between its parts.
std::filesystem::path PathOf(const std::string& path);
std::string TextOf(const std::filesystem::path& path);
// `path` with '/' between its parts, as the host's code handles paths (on
// Windows a '\' made '/'; elsewhere as it is).
std::string GenericPath(const std::string& path);
// `path` as the system's own programs write it ('\' between the parts on
// Windows).
std::string NativePath(const std::string& path);
// A full path (from the root or a drive), not one taken against the
// current folder.
bool IsFullPath(const std::string& path);
// True when a program that reads its command line in the system's ANSI
// code page (DOSBox does, on Windows) gets `text` unchanged: every character
// has a form of its own there, none a look-alike stand-in. Always on POSIX.
bool CodePageCanWrite(const std::string& text);
// `path` made absolute with links followed, '/' between its parts: the
// longest part of it that exists as the system names it (on Windows in the
// case of the names on disk and with long names for 8.3 short ones), the
// rest appended as given, normalised. False when it cannot be made.
bool CanonicalPath(const std::string& path, std::string& canonical);
// True when `path` ('/' between its parts) is a root: "/", and on Windows
// a drive's root "X:/" too ("X:" alone is the current folder of drive X:).
bool IsRoot(std::string_view path);
// `path` without the separators after it; a root keeps its own.
inline std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/' && !IsRoot(path)) path.remove_suffix(1);
  return path;
}
// The folder part of `path`, before its last '/' ("X:/" for a file in a
// drive's root); "" when it has no '/'.
inline std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash > 0 && IsRoot(path.substr(0, slash + 1))) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}
// Appends the part `name` to the folder `path` after a '/' (a drive's root
// "X:/" has its own).
inline void AppendPart(std::string& path, std::string_view name) {
  if (path.size() <= 1 || path.back() != '/') path += '/';
  path += name;
}
// True when the canonical path `path` is the canonical folder `folder` or
// lies inside it.
inline bool InsideFolder(std::string_view path, std::string_view folder) {
  if (folder == "/") return true;  // every path is under it
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || IsRoot(folder) || path[folder.size()] == '/';
}
// What separates the folders of the PATH variable.
char PathListSeparator();
// The name of the device that reads nothing and takes every write.
const char* NullDevice();
// The folder for temporary files.
std::string TempFolder();
// True when a program started now would have no screen to show a window
// on (no X or Wayland display on Linux) and no SDL video driver is chosen.
bool WithoutScreen();
// The full path of the running program's executable; "" when unknown.
std::string ProgramPath();
// The UTF-8 value of the environment variable `name`, `fallback` when it
// is not set.
std::string Environment(const char* name, const std::string& fallback = {});
bool HasEnvironment(const char* name);
// The user's home folder; "" when unknown.
std::string HomeFolder();
// The folder of the user's settings (platform.ini): $XDG_CONFIG_HOME/vorlanx
// or ~/.config/vorlanx on Linux, %APPDATA%\vorlanx on Windows; "" when
// unknown.
std::string UserSettingsFolder();
// DOSBox as the runner is named when platform.ini names none: "dosbox" on
// the PATH on Linux; on Windows DOSBox.exe on the PATH or in its usual
// install folders.
std::string DefaultRunnerProgram();
// How a user of this system gets DOSBox, for the message that it is
// missing.
std::string HowToInstallDosbox();
// The local time of `t`.
std::tm LocalTime(std::time_t t);
std::uint64_t ProcessId();
bool IsTerminal(int fd);
// True when a progress line that rewrites itself can be shown on `fd`: a
// terminal that moves the cursor (on Linux, TERM set and not "dumb").
bool ProgressOnTerminal(int fd);
// What a program of the host does first, before it starts any other.
void PrepareProcess();
// The program's arguments as UTF-8, the program's name first.
std::vector<std::string> CommandLine(int argc, char** argv);
// True when `text` matches the shell pattern `pattern` (*, ?, [...]); with
// `path`, a '*' or '?' matches no '/'.
bool Matches(const std::string& pattern, const std::string& text, bool path);

// A started program: its arguments (the first is the program's path as
// given), the folder it starts in, where its output goes (NullDevice() for
// nowhere), and the descriptor it inherits (-1 for none) besides its
// standard ones, whose input reads nothing.
struct ProcessStart {
  std::string program;             // the executable's full path
  std::vector<std::string> args;   // the argument vector, args[0] the program
  std::string folder;              // its working folder
  std::string output;              // standard output and error, appended to
  int inherit = -1;                // a descriptor handed on, or -1
  std::vector<std::string> extra;  // NAME=value added to the environment
};
// Starts it in a group of its own (an interrupt at the terminal does not
// reach it); its process id, -1 with `error` set when it cannot be started.
long StartProcess(const ProcessStart& start, std::string& error);
// Waits for the process `pid` to end; its exit status, -1 when it was
// killed or cannot be waited for.
int WaitProcess(long pid);
// True when `pid` has ended (reaped then, its exit status in `status`, -1
// when killed) or is none of ours.
bool ProcessEnded(long pid, int* status);
// Asks the process and its group to end (`force`: kills them).
void EndProcess(long pid, bool force);

}  // namespace vorlanx::os
