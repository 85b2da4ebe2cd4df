#include "host/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/text.h"

namespace vorlanx {

namespace fs = std::filesystem;

namespace {

// The host entry a DOS component names: the one spelled exactly as written,
// else the first case-insensitive match in byte order, else the name as
// written (something about to be created).
std::string MatchComponent(const std::string& dir, const std::string& name) {
  // The exact spelling wins, and needs no scan of the directory.
  struct stat st {};
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  const std::vector<std::string> found = NamesIgnoringCase(dir, name);
  return found.empty() ? name : found.front();
}

// The components of a DOS path from the root of drive C:, a relative path
// taken against `cwd`; false for a path on another drive.
bool ParseDosPath(const std::string& dos_path, const std::vector<std::string>& cwd,
                  std::vector<std::string>& parts) {
  DosLocation where = ResolveDosPath(dos_path, {'C', cwd});
  if (where.drive != 'C') return false;
  parts = std::move(where.parts);
  return true;
}

// The host path of DOS components taken from the root of the drive.
std::string ResolveComponents(const std::string& drive_dir, const std::vector<std::string>& parts) {
  std::string host = drive_dir;
  for (const std::string& part : parts) host += "/" + MatchComponent(host, part);
  return host;
}

bool IsDirectory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file opened through the C library; bytes pass unchanged.
class HostFile : public File {
 public:
  explicit HostFile(std::FILE* f) : f_(f) {}
  ~HostFile() override { std::fclose(f_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::size_t Read(void* buf, std::size_t n) override { return std::fread(buf, 1, n, f_); }
  bool Write(const void* buf, std::size_t n) override {
    return std::fwrite(buf, 1, n, f_) == n && std::fflush(f_) == 0;
  }
  bool Seek(std::int64_t offset, Whence whence) override {
    const int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Cur ? SEEK_CUR : SEEK_END;
    return ::fseeko(f_, static_cast<off_t>(offset), w) == 0;
  }
  std::int64_t Tell() override { return ::ftello(f_); }

 private:
  std::FILE* f_;
};

// The C library mode for a DOS one: text and binary are the same here.
std::string HostMode(const std::string& mode) {
  std::string m;
  for (char c : mode) {
    if (c == 'r' || c == 'w' || c == 'a' || c == '+') m += c;
  }
  return m + "b";
}

}  // namespace

std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (SameIgnoringCase(entry, name)) found.push_back(entry);
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

std::string DosToHost(const std::string& drive_dir, const std::string& dos_path,
                      const std::vector<std::string>& cwd) {
  std::vector<std::string> parts;
  if (!ParseDosPath(dos_path, cwd, parts)) return {};
  return ResolveComponents(drive_dir, parts);
}

DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path) {
  DroppedPath out{false, {}, host_path, {}};
  std::error_code abs_ec, root_ec, parent_ec;
  std::string trimmed = host_path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const fs::path abs = fs::absolute(fs::path(trimmed), abs_ec).lexically_normal();
  const fs::path root = fs::weakly_canonical(fs::path(drive_dir), root_ec);
  const fs::path parent = fs::weakly_canonical(abs.parent_path(), parent_ec);
  const fs::path full = parent / abs.filename();

  // The path must lie under drive C:'s directory.
  const fs::path rel = full.lexically_relative(root);
  if (abs_ec || root_ec || parent_ec || rel.empty() || *rel.begin() == ".." || rel == ".") {
    out.why = "it is not on drive C: (" + root.string() + ")";
    return out;
  }

  // Every component must be a DOS name, and the only one of its spelling:
  // a DOS program given the name could reach a twin that differs in case.
  std::string dos = "C:";
  fs::path dir = root;
  for (const fs::path& comp : rel) {
    const std::string name = comp.string();
    if (!IsDosName(name)) {
      out.why = "\"" + name + "\" is not a DOS name (8.3 characters)";
      return out;
    }
    if (IsDosDeviceName(name)) {
      out.why = "\"" + name + "\" names a DOS device, which DOS would open instead of the file";
      return out;
    }
    if (NamesIgnoringCase(dir.string(), name).size() > 1) {
      out.why = "\"" + name + "\" has a twin that differs only in case";
      return out;
    }
    dos += "\\" + name;
    dir /= comp;
  }
  if (dos.size() > kMaxDosPath) {
    out.why = "its DOS path is longer than 79 characters";
    return out;
  }
  out.ok = true;
  out.dos = dos;
  return out;
}

HostFileSystem::HostFileSystem(std::string drive_dir) : drive_dir_(std::move(drive_dir)) {
  while (drive_dir_.size() > 1 && drive_dir_.back() == '/') drive_dir_.pop_back();
}

std::string HostFileSystem::Resolve(const std::string& path) const {
  if (host_paths_.count(path)) return path;
  return DosToHost(drive_dir_, path, cwd_);
}

std::string HostFileSystem::CurrentDirectory() const {
  return DosPathText({'C', cwd_});
}

std::unique_ptr<File> HostFileSystem::Open(const std::string& path, const std::string& mode) const {
  const std::string host = Resolve(path);
  if (host.empty()) return nullptr;
  // Only regular files: a directory is no file to DOS, and a pipe or a
  // device would block the read or the write.
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  const std::string m = HostMode(mode);
  if (m[0] == 'r') {
    std::FILE* f = std::fopen(host.c_str(), m.c_str());
    return f ? std::make_unique<HostFile>(f) : nullptr;
  }
  // A file that is written (the batch, the log) is never written through a
  // link: its target may lie anywhere, outside drive C: too.
  const bool both = m.find('+') != std::string::npos;
  int flags = (both ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  flags |= m[0] == 'w' ? O_TRUNC : O_APPEND;
  const int fd = ::open(host.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, m.c_str());
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostFile>(f);
}

bool HostFileSystem::RemoveFile(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::unlink(host.c_str()) == 0;
}

std::string HostFileSystem::MakeWorkFolder(const std::string& path) const {
  const std::string host = Resolve(path);
  if (host.empty()) return "it is not on drive C:";
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0) {
    if (::mkdir(host.c_str(), 0755) != 0 || ::lstat(host.c_str(), &st) != 0) {
      return std::string("it cannot be made (") + std::strerror(errno) + ")";
    }
  }
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link, not a folder";
  if (!S_ISDIR(st.st_mode)) return "a file of that name is in the way";
  if (::access(host.c_str(), W_OK | X_OK) != 0) return "files cannot be made in it";
  return {};
}

bool HostFileSystem::IsSymbolicLink(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool HostFileSystem::RemoveDir(const std::string& path) const {
  const std::string host = Resolve(path);
  return !host.empty() && ::rmdir(host.c_str()) == 0;
}

bool HostFileSystem::RemoveTree(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  fs::remove_all(host, ec);
  return !ec;
}

std::vector<DirEntry> HostFileSystem::ListDirectory(const std::string& path) const {
  std::vector<DirEntry> entries;
  const std::string host = Resolve(path);
  DIR* d = host.empty() ? nullptr : ::opendir(host.c_str());
  if (!d) return entries;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool dir = ::lstat((host + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({name, dir});
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

bool HostFileSystem::Exists(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

bool HostFileSystem::ChangeDir(const std::string& path) {
  std::vector<std::string> parts;
  if (!ParseDosPath(path, cwd_, parts)) return false;
  if (!IsDirectory(ResolveComponents(drive_dir_, parts))) return false;
  cwd_ = std::move(parts);
  return true;
}

}  // namespace vorlanx
