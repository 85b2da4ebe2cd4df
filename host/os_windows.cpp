// The host's operating system calls on Windows, through the wide-character
// API: every path is converted from UTF-8 at the call, so that names in any
// script reach the file system as they are. Descriptors are the C
// runtime's, made from the handles opened here.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the others use its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <mutex>
#include <random>

#include "host/command_line.h"
#include "host/os.h"

namespace vorlanx::os {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const wchar_t* wide, std::size_t size) {
  if (size == 0) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), text.data(), n, nullptr, nullptr);
  return text;
}

std::string Utf8(const std::wstring& wide) {
  return Utf8(wide.data(), wide.size());
}

// A path for the wide API: '/' made '\', which every call takes.
std::wstring WidePath(const std::string& path) {
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

// errno for the last Windows error, as the POSIX calls would set it.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

bool Failed() {
  errno = ErrnoOf(::GetLastError());
  return false;
}

// FILETIME's 100-nanosecond steps since 1601 from and to a Time.
Time TimeOf(const FILETIME& ft) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime) -
      116444736000000000LL;
  std::int64_t seconds = ticks / 10000000;
  std::int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return {seconds, rest * 100};
}

FILETIME FileTimeOf(const Time& t) {
  const auto ticks =
      static_cast<std::uint64_t>(t.seconds * 10000000 + t.nanoseconds / 100 + 116444736000000000LL);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

Kind KindOfAttributes(DWORD attributes) {
  // Every reparse point is taken for a link: symbolic links, junctions and
  // mount points all lead elsewhere.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::kFolder;
  return Kind::kRegular;
}

// What the open handle `h` is.
bool InfoOfHandle(HANDLE h, FileInfo& info) {
  const DWORD type = ::GetFileType(h);
  info = FileInfo{};
  info.perms = 0644;
  if (type != FILE_TYPE_DISK) {
    info.kind = Kind::kOther;  // a device (CON, NUL, ...) or a pipe
    info.links = 1;
    return true;
  }
  BY_HANDLE_FILE_INFORMATION by{};
  if (!::GetFileInformationByHandle(h, &by)) return Failed();
  info.kind = KindOfAttributes(by.dwFileAttributes);
  info.size = (static_cast<std::uint64_t>(by.nFileSizeHigh) << 32) | by.nFileSizeLow;
  info.device = by.dwVolumeSerialNumber;
  info.inode = (static_cast<std::uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  info.links = by.nNumberOfLinks;
  info.changed = TimeOf(by.ftLastWriteTime);
  return true;
}

bool InfoOfPath(const std::string& path, FileInfo& info, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A name that cannot be opened may still be listed: its attributes.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) {
      return Failed();
    }
    info = FileInfo{};
    info.kind = KindOfAttributes(data.dwFileAttributes);
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.links = 1;
    info.perms = 0644;
    info.changed = TimeOf(data.ftLastWriteTime);
    return true;
  }
  const bool ok = InfoOfHandle(h, info);
  ::CloseHandle(h);
  return ok;
}

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// A descriptor for the handle `h`, which it then owns.
int DescriptorOf(HANDLE h, unsigned flags) {
  int crt = _O_BINARY | _O_NOINHERIT;
  if ((flags & 3) == kRead) crt |= _O_RDONLY;
  if (flags & kAppend) crt |= _O_APPEND;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), crt);
  if (fd < 0) {
    ::CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

// The processes started here, by their id: Windows waits on handles.
struct Started {
  HANDLE process;
  bool ended_by_us;  // TerminateProcess ended it: no exit status of its own
};
std::mutex started_mutex;
std::map<long, Started> started;

}  // namespace

bool Info(const std::string& path, FileInfo& info) {
  return InfoOfPath(path, info, true);
}

bool LinkInfo(const std::string& path, FileInfo& info) {
  return InfoOfPath(path, info, false);
}

bool InfoOf(int fd, FileInfo& info) {
  HANDLE h = HandleOf(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return InfoOfHandle(h, info);
}

bool ListFolder(const std::string& path, std::vector<Entry>& entries) {
  std::wstring pattern = WidePath(path);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    // An empty folder has no entry at all, not even "." (a drive's root).
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    return Failed();
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({Utf8(name), KindOfAttributes(found.dwFileAttributes)});
  } while (::FindNextFileW(h, &found));
  const DWORD last = ::GetLastError();
  ::FindClose(h);
  if (last != ERROR_NO_MORE_FILES) {
    errno = ErrnoOf(last);
    return false;
  }
  return true;
}

int Open(const std::string& path, unsigned flags, unsigned /*perms*/) {
  // POSIX's permission bits have no Windows counterpart worth keeping: a
  // file is made with its folder's permissions.
  DWORD access = (flags & 3) == kWrite       ? GENERIC_WRITE
                 : (flags & 3) == kReadWrite ? GENERIC_READ | GENERIC_WRITE
                                             : GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & kCreate) && (flags & kExclusive)) {
    disposition = CREATE_NEW;
  } else if ((flags & kCreate) && (flags & kTruncate)) {
    disposition = CREATE_ALWAYS;
  } else if (flags & kCreate) {
    disposition = OPEN_ALWAYS;
  } else if (flags & kTruncate) {
    disposition = TRUNCATE_EXISTING;
  }
  if (flags & kNoOtherReader) {
    // A handle that reads, shares no reading: refused while another reads.
    HANDLE probe =
        ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
      errno = EBUSY;
      return -1;
    }
    if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  }
  // Shared for every use, as a POSIX file is: another may read, write,
  // rename or delete it while it is open.
  HANDLE h = ::CreateFileW(
      WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | (flags & kNoFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Failed();
    return -1;
  }
  if (flags & kNoFollow) {
    BY_HANDLE_FILE_INFORMATION by{};
    if (::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &by) &&
        (by.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      ::CloseHandle(h);
      errno = ELOOP;
      return -1;
    }
  }
  return DescriptorOf(h, flags);
}

int OpenFolder(const std::string& /*path*/) {
  errno = ENOSYS;
  return -1;
}

int OpenIn(int /*folder_fd*/, const std::string& /*name*/, unsigned /*flags*/) {
  errno = EBADF;
  return -1;
}

long Read(int fd, void* buf, std::size_t n) {
  return ::_read(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30)));
}

long ReadAt(int fd, void* buf, std::size_t n, std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!::ReadFile(HandleOf(fd), buf, static_cast<DWORD>(std::min<std::size_t>(n, 1U << 30)), &got,
                  &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    Failed();
    return -1;
  }
  return static_cast<long>(got);
}

long Write(int fd, const void* buf, std::size_t n) {
  return ::_write(fd, buf, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30)));
}

std::int64_t SeekTo(int fd, std::int64_t offset) {
  return ::_lseeki64(fd, offset, SEEK_SET);
}

bool Close(int fd) {
  return ::_close(fd) == 0;
}

bool SetPerms(int /*fd*/, unsigned /*perms*/) {
  return true;
}

int Duplicate(int fd) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), HandleOf(fd), ::GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
    Failed();
    return -1;
  }
  return DescriptorOf(copy, kReadWrite);
}

bool TryLock(int fd) {
  // One byte far past any batch's end: the lock keeps out another holder
  // and never the reads and writes of the batch itself, which a lock on
  // its bytes would refuse to every other handle.
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at)) {
    return true;
  }
  return Failed();
}

std::FILE* StreamOf(int fd, const char* mode) {
  return ::_fdopen(fd, mode);
}

bool StreamSeek(std::FILE* f, std::int64_t offset, int whence) {
  return ::_fseeki64(f, offset, whence) == 0;
}

std::int64_t StreamTell(std::FILE* f) {
  return ::_ftelli64(f);
}

std::size_t StreamWrite(const void* buf, std::size_t n, std::FILE* f) {
  return std::fwrite(buf, 1, n, f);
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileW(WidePath(path).c_str()) || Failed();
}

bool RemoveFolder(const std::string& path) {
  return ::RemoveDirectoryW(WidePath(path).c_str()) || Failed();
}

bool MakeFolder(const std::string& path) {
  return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) || Failed();
}

bool Rename(const std::string& from, const std::string& to) {
  const std::wstring wide_to = WidePath(to);
  if (::MoveFileExW(WidePath(from).c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  if (::GetLastError() != ERROR_ACCESS_DENIED) return Failed();
  // A name held open (the locked batch) is replaced as POSIX replaces it,
  // where the file system can (NTFS since Windows 10 1709): the open file
  // keeps its handles, the name takes the new file.
  HANDLE h = ::CreateFileW(WidePath(from).c_str(), DELETE | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  std::vector<char> store(sizeof(FILE_RENAME_INFO) + (wide_to.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(store.data());
  constexpr DWORD kReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
  constexpr DWORD kPosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
  info->Flags = kReplaceIfExists | kPosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(wide_to.size() * sizeof(wchar_t));
  std::wmemcpy(info->FileName, wide_to.c_str(), wide_to.size() + 1);
  const bool ok =
      ::SetFileInformationByHandle(h, kRenameInfoEx, info, static_cast<DWORD>(store.size())) != 0;
  if (!ok) errno = EACCES;
  ::CloseHandle(h);
  return ok;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a name taken fails the move.
  return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), 0) || Failed();
}

bool CanWriteIn(const std::string& path) {
  FileInfo info;
  if (!Info(path, info) || info.kind != Kind::kFolder) return false;
  // Asked of the folder itself: a file made and removed at once.
  static unsigned probes = 0;
  const std::string probe =
      path + "/.vorlanx-probe-" + std::to_string(ProcessId()) + "-" + std::to_string(++probes);
  HANDLE h = ::CreateFileW(WidePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  ::CloseHandle(h);
  return true;
}

bool Writable(const std::string& path) {
  FileInfo info;
  if (!Info(path, info)) return false;
  if (info.kind == Kind::kFolder) return CanWriteIn(path);
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool NamesFolder(const std::string& program) {
  return program.find_first_of("/\\:") != std::string::npos;
}

std::vector<std::string> ProgramFileNames(const std::string& program) {
  const std::size_t dot = program.rfind('.');
  if (dot != std::string::npos && dot > 0) return {program};
  return {program, program + ".exe"};
}

bool IsExecutable(const std::string& path) {
  FileInfo info;
  return Info(path, info) && info.kind == Kind::kRegular;
}

std::string MakeUniqueFolder(const std::string& prefix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> which(0, 35);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string dir = prefix;
    for (int i = 0; i < 6; ++i) dir += kChars[which(pick)];
    if (::CreateDirectoryW(WidePath(dir).c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  Failed();
  return {};
}

bool SetChanged(const std::string& path, const Time& changed) {
  HANDLE h =
      ::CreateFileW(WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failed();
  const FILETIME ft = FileTimeOf(changed);
  const bool ok = ::SetFileTime(h, nullptr, nullptr, &ft) != 0;
  if (!ok) Failed();
  ::CloseHandle(h);
  return ok;
}

std::filesystem::path PathOf(const std::string& path) {
  return std::filesystem::path(Wide(path));
}

std::string TextOf(const std::filesystem::path& path) {
  return Utf8(path.generic_wstring());
}

std::string GenericPath(const std::string& path) {
  std::string generic = path;
  for (char& c : generic) {
    if (c == '\\') c = '/';
  }
  return generic;
}

std::string NativePath(const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

bool IsFullPath(const std::string& path) {
  const auto sep = [](char c) { return c == '/' || c == '\\'; };
  if (path.size() >= 3 && path[1] == ':' && sep(path[2])) return true;  // C:\...
  return path.size() >= 2 && sep(path[0]) && sep(path[1]);              // \\server\share
}

bool CodePageCanWrite(const std::string& text) {
  // A UTF-8 code page writes every character (and takes no flags below).
  if (text.empty() || ::GetACP() == CP_UTF8) return true;
  const std::wstring wide = Wide(text);
  const int size = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0,
                                      nullptr, &used_default);
  if (n <= 0 || used_default) return false;
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, narrow.data(), n, nullptr,
                        &used_default);
  // And back: the text a program reading the code page sees.
  const int m = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), n, nullptr, 0);
  std::wstring back(static_cast<std::size_t>(m > 0 ? m : 0), L'\0');
  if (m > 0) ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), n, back.data(), m);
  return !used_default && back == wide;
}

namespace {

// The path of the open file or folder `h` as the system names it, without
// the "\\?\" that marks a long path ("\\?\UNC\" made "\\"); empty when not
// known.
std::wstring FinalPathOf(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= path.size()) {  // too small: `n` is the size needed
    path.assign(n, L'\0');
    n = ::GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= path.size()) return {};
  }
  path.resize(n);
  static const std::wstring_view kUnc = L"\\\\?\\UNC\\", kLong = L"\\\\?\\";
  if (path.starts_with(kUnc)) return L"\\\\" + path.substr(kUnc.size());
  if (path.starts_with(kLong)) return path.substr(kLong.size());
  return path;
}

}  // namespace

bool CanonicalPath(const std::string& path, std::string& canonical) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path full = fs::absolute(PathOf(path), ec).lexically_normal();
  if (ec) return false;
  std::vector<fs::path> parts;
  for (const fs::path& part : full.relative_path()) {
    if (!part.empty()) parts.push_back(part);
  }
  // The longest part that exists, opened (links followed) and named as the
  // system names it; the parts after it do not exist and are kept as given.
  for (std::size_t n = parts.size() + 1; n-- > 0;) {
    fs::path prefix = full.root_path();
    for (std::size_t i = 0; i < n; ++i) prefix /= parts[i];
    HANDLE h = ::CreateFileW(prefix.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    // A device's name (NUL, CON...) opens the device: not a part on disk.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      continue;
    }
    const std::wstring final_path = FinalPathOf(h);
    ::CloseHandle(h);
    if (final_path.empty()) break;
    fs::path result(final_path);
    for (std::size_t i = n; i < parts.size(); ++i) result /= parts[i];
    canonical = TextOf(result.lexically_normal());
    return true;
  }
  // Nothing of it could be opened: as the library makes it.
  const fs::path c = fs::weakly_canonical(full, ec);
  if (ec) return false;
  canonical = TextOf(c);
  return true;
}

bool IsRoot(std::string_view path) {
  if (path == "/") return true;
  const char d = path.empty() ? '\0' : path[0];
  const bool letter = (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
  return path.size() == 3 && letter && path[1] == ':' && path[2] == '/';
}

char PathListSeparator() {
  return ';';
}

const char* NullDevice() {
  return "NUL";
}

std::string TempFolder() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  std::string dir = n > 0 && n <= MAX_PATH ? Utf8(buf, n) : std::string("C:/Windows/Temp");
  for (char& c : dir) {
    if (c == '\\') c = '/';
  }
  while (dir.size() > 3 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool WithoutScreen() {
  return false;  // a Windows session always has its desktop
}

std::string ProgramPath() {
  std::wstring buf(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return {};
  std::string path = Utf8(buf.data(), n);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string Environment(const char* name, const std::string& fallback) {
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
  return value != nullptr ? Utf8(value, std::wcslen(value)) : fallback;
}

bool HasEnvironment(const char* name) {
  return ::_wgetenv(Wide(name).c_str()) != nullptr;
}

std::string HomeFolder() {
  return Environment("USERPROFILE");
}

std::string UserSettingsFolder() {
  const std::string appdata = Environment("APPDATA");
  return appdata.empty() ? appdata : appdata + "/vorlanx";
}

std::string DefaultRunnerProgram() {
  static const char kProgram[] = "DOSBox.exe";
  // On the PATH, it is found there by its name.
  const std::string path = Environment("PATH");
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty() && IsExecutable(dir + "/" + kProgram)) return kProgram;
    start = end + 1;
  }
  // Else where its installer puts it.
  for (const char* programs : {"ProgramFiles(x86)", "ProgramFiles"}) {
    const std::string base = Environment(programs);
    const std::string candidate = base + "/DOSBox-0.74-3/" + kProgram;
    if (!base.empty() && IsExecutable(candidate)) return candidate;
  }
  return kProgram;
}

std::string HowToInstallDosbox() {
  return "DOSBox 0.74-3's installer puts it in %ProgramFiles(x86)%\\DOSBox-0.74-3";
}

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
  ::localtime_s(&tm, &t);
  return tm;
}

std::uint64_t ProcessId() {
  return ::GetCurrentProcessId();
}

bool IsTerminal(int fd) {
  return ::_isatty(fd) != 0;
}

bool ProgressOnTerminal(int fd) {
  // A console rewrites a line with '\r'; a redirected output is no console.
  DWORD mode = 0;
  return IsTerminal(fd) && ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

void PrepareProcess() {
  // The messages are UTF-8: the console shows them as such.
  ::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> CommandLine(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(Utf8(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return args;
}

namespace {

// `text` from `t` on matches `pattern` from `p` on: '*' any run, '?' one
// character, "[...]" one of a set ("[!...]" or "[^...]" none of it), '\'
// the next character as it is. With `path`, the wildcards match no '/'.
bool MatchFrom(const std::string& pattern, std::size_t p, const std::string& text, std::size_t t,
               bool path) {
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      for (std::size_t k = t;; ++k) {
        if (MatchFrom(pattern, p, text, k, path)) return true;
        if (k == text.size() || (path && text[k] == '/')) return false;
      }
    }
    if (t == text.size()) return false;
    if (c == '?') {
      if (path && text[t] == '/') return false;
    } else if (c == '[') {
      std::size_t q = p + 1;
      const bool negate = q < pattern.size() && (pattern[q] == '!' || pattern[q] == '^');
      if (negate) ++q;
      bool matched = false;
      bool first = true;
      for (; q < pattern.size() && (first || pattern[q] != ']'); ++q, first = false) {
        if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
          matched = matched || (text[t] >= pattern[q] && text[t] <= pattern[q + 2]);
          q += 2;
        } else {
          matched = matched || text[t] == pattern[q];
        }
      }
      if (q >= pattern.size()) {
        if (text[t] != '[') return false;  // no closing ']': a plain '['
      } else {
        if (matched == negate || (path && text[t] == '/')) return false;
        p = q;
      }
    } else {
      const char want = c == '\\' && p + 1 < pattern.size() ? pattern[++p] : c;
      if (text[t] != want) return false;
    }
    ++p;
    ++t;
  }
  return t == text.size();
}

}  // namespace

bool Matches(const std::string& pattern, const std::string& text, bool path) {
  return MatchFrom(pattern, 0, text, 0, path);
}

long StartProcess(const ProcessStart& start, std::string& error) {
  const auto failed = [&error](const char* what) {
    error = std::string(what) + " (Windows error " + std::to_string(::GetLastError()) + ")";
    return -1L;
  };
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE out = ::CreateFileW(WidePath(start.output).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
    if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    return failed("its input and output cannot be opened");
  }
  // Only these handles are handed on, the lock's among them.
  std::vector<HANDLE> handed = {in, out};
  HANDLE lock = start.inherit >= 0 ? HandleOf(start.inherit) : INVALID_HANDLE_VALUE;
  if (lock != INVALID_HANDLE_VALUE && ::SetHandleInformation(lock, HANDLE_FLAG_INHERIT, 1)) {
    handed.push_back(lock);
  }
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_store(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_store.data());
  const bool listed =
      ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
      ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed.data(),
                                  handed.size() * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = in;
  info.StartupInfo.hStdOutput = out;
  info.StartupInfo.hStdError = out;
  info.lpAttributeList = listed ? list : nullptr;

  // The environment, with the additions when there are any.
  std::wstring environment;
  if (!start.extra.empty()) {
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
      for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) (environment += e) += L'\0';
      ::FreeEnvironmentStringsW(block);
    }
    for (const std::string& e : start.extra) (environment += Wide(e)) += L'\0';
    environment += L'\0';
  }
  // The program's own name as Windows writes paths: some programs (cmd.exe)
  // read a '/' in it as the start of a switch.
  std::vector<std::string> args = start.args;
  if (!args.empty()) args[0] = NativePath(args[0]);
  std::wstring command = Wide(WindowsCommandLine(args));
  PROCESS_INFORMATION made{};
  const BOOL ok =
      ::CreateProcessW(WidePath(start.program).c_str(), command.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT |
                           (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                       environment.empty() ? nullptr : environment.data(),
                       WidePath(start.folder).c_str(), &info.StartupInfo, &made);
  const DWORD err = ::GetLastError();
  if (listed) ::DeleteProcThreadAttributeList(list);
  if (lock != INVALID_HANDLE_VALUE) ::SetHandleInformation(lock, HANDLE_FLAG_INHERIT, 0);
  ::CloseHandle(in);
  ::CloseHandle(out);
  if (!ok) {
    ::SetLastError(err);
    return failed("CreateProcess refused it");
  }
  ::CloseHandle(made.hThread);
  const long pid = static_cast<long>(made.dwProcessId);
  std::lock_guard<std::mutex> hold(started_mutex);
  started[pid] = {made.hProcess, false};
  return pid;
}

namespace {

// The exit status of the ended process of `pid`, which is forgotten.
int Reap(std::map<long, Started>::iterator it) {
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(it->second.process, &code) != 0;
  const bool ours = it->second.ended_by_us;
  ::CloseHandle(it->second.process);
  started.erase(it);
  return known && !ours ? static_cast<int>(code) : -1;
}

}  // namespace

int WaitProcess(long pid) {
  HANDLE h = nullptr;
  {
    std::lock_guard<std::mutex> hold(started_mutex);
    const auto it = started.find(pid);
    if (it == started.end()) return -1;
    h = it->second.process;
  }
  ::WaitForSingleObject(h, INFINITE);
  std::lock_guard<std::mutex> hold(started_mutex);
  const auto it = started.find(pid);
  return it == started.end() ? -1 : Reap(it);
}

bool ProcessEnded(long pid, int* status) {
  if (status) *status = -1;
  std::lock_guard<std::mutex> hold(started_mutex);
  const auto it = started.find(pid);
  if (it == started.end()) return true;
  if (::WaitForSingleObject(it->second.process, 0) != WAIT_OBJECT_0) return false;
  const int code = Reap(it);
  if (status) *status = code;
  return true;
}

void EndProcess(long pid, bool /*force*/) {
  // DOSBox has no console to be asked to end through: it is ended at once
  // whether asked or forced.
  std::lock_guard<std::mutex> hold(started_mutex);
  const auto it = started.find(pid);
  if (it == started.end()) return;
  it->second.ended_by_us = true;
  ::TerminateProcess(it->second.process, 1);
}

}  // namespace vorlanx::os
