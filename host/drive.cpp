#include "host/drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/dropped_path.h"
#include "host/host_file.h"
#include "host/os.h"
#include "platform/dos_path.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

// The host entry a DOS component names: the one spelled exactly as written,
// else the first case-insensitive match in byte order, else the name as
// written (something about to be created).
std::string MatchComponent(std::string_view dir, std::string_view name, DirectoryIndex* index,
                           bool* listed_absent = nullptr) {
  if (index == nullptr) {
    // The exact spelling wins, and needs no scan of the directory.
    os::FileInfo st;
    std::string path(dir);
    (path += '/') += name;
    if (os::LinkInfo(path, st)) return std::string(name);
  }
  if (const DirectoryIndex::Names* indexed = index != nullptr ? index->Find(dir, name) : nullptr) {
    if (listed_absent != nullptr) *listed_absent = indexed->Count() == 0;
    if (indexed->Count() == 0 || indexed->Get(name) != nullptr) return std::string(name);
    return indexed->first.name;
  }
  if (listed_absent != nullptr) *listed_absent = false;
  const std::vector<std::string> found = NamesIgnoringCase(std::string(dir), std::string(name));
  if (std::find(found.begin(), found.end(), name) != found.end()) return std::string(name);
  return found.empty() ? std::string(name) : found.front();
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
// `listed_absent`, when given, tells whether the index holds no entry of
// the last component's name.
std::string ResolveComponents(const std::string& drive_dir, const std::vector<std::string>& parts,
                              DirectoryIndex* index, bool* listed_absent = nullptr) {
  std::string host = drive_dir;
  for (const std::string& part : parts) {
    const std::string match = MatchComponent(host, part, index, listed_absent);
    os::AppendPart(host, match);
  }
  return host;
}

bool IsDirectory(const std::string& host) {
  os::FileInfo st;
  return os::Info(host, st) && st.kind == os::Kind::kFolder;
}

}  // namespace

std::string DosToHost(const std::string& drive_dir, const std::string& dos_path,
                      const std::vector<std::string>& cwd, DirectoryIndex* index) {
  std::vector<std::string> parts;
  if (!ParseDosPath(dos_path, cwd, parts)) return {};
  return ResolveComponents(drive_dir, parts, index);
}

HostFileSystem::HostFileSystem(std::string drive_dir) : drive_dir_(os::GenericPath(drive_dir)) {
  drive_dir_.resize(os::WithoutTrailingSeparators(drive_dir_).size());
}

bool HostFileSystem::IsLastDropped(const std::string& path) const {
  return LastDroppedHolds() && SameIgnoringCase(path, last_dropped_.dos);
}

std::size_t HostFileSystem::NameBesideLastDropped(const std::string& path) const {
  if (!LastDroppedHolds()) return std::string::npos;
  const std::size_t name = last_dropped_.dos.rfind('\\') + 1;  // a DOS path from the root has one
  if (path.size() <= name ||
      !SameIgnoringCase(std::string_view(path).substr(0, name),
                        std::string_view(last_dropped_.dos).substr(0, name))) {
    return std::string::npos;
  }
  const std::string_view rest = std::string_view(path).substr(name);
  if (rest.find_first_of("\\/") != std::string_view::npos || rest == "." || rest == "..") {
    return std::string::npos;
  }
  return name;
}

std::string HostFileSystem::Resolve(const std::string& path) {
  if (IsLastDropped(path)) return last_dropped_.host;
  if (host_paths_.count(path)) return path;
  return DosToHost(drive_dir_, path, cwd_, &index_);
}

DroppedPath HostFileSystem::DosPathOf(const std::string& host_path) {
  std::string host;
  bool regular = false;
  DroppedPath dropped = HostToDos(drive_dir_, os::GenericPath(host_path), &index_, &host, &regular);
  // A DOS path from the root names the same file as long as the index has
  // not changed: the folder's entries were checked for it just now.
  if (dropped.ok) {
    last_dropped_ = {dropped.dos, std::move(host), regular, index_.Generation()};
  } else {
    last_dropped_.dos.clear();
  }
  return dropped;
}

std::string HostFileSystem::CurrentDirectory() const {
  return DosPathText({'C', cwd_});
}

bool HostFileSystem::InsideDrive(const std::string& host) {
  if (canonical_drive_.empty() && !index_.Canonical(drive_dir_, canonical_drive_)) return false;
  const std::string_view parent = os::FolderOf(host);
  std::string folder;
  if (host.find('/') == std::string::npos || !index_.Canonical(std::string(parent), folder)) {
    return false;
  }
  return os::InsideFolder(folder, canonical_drive_);
}

std::unique_ptr<File> HostFileSystem::Open(const std::string& path, const std::string& mode,
                                           const std::function<bool(int)>& before_in_place) {
  const bool last_dropped = IsLastDropped(path);
  std::string resolved;
  const std::string& host = last_dropped ? last_dropped_.host : (resolved = Resolve(path));
  if (host.empty()) return nullptr;
  const std::string m = HostMode(mode);
  if (m == "rb") {
    // From its folder, which is held open, so that its path is not looked
    // up again for every file of a drop.
    const std::size_t slash = host.rfind('/');
    const std::string_view folder = os::FolderOf(host);
    const int dir_fd = folder.empty() ? -1 : index_.FolderDescriptor(folder);
    const int fd = OpenToRead(dir_fd, host, slash + 1);
    if (fd < 0) return nullptr;
    // A file the folder's listing shows as a regular one needs no check of
    // its own.
    const bool regular =
        last_dropped ? last_dropped_.regular
                     : !folder.empty() && index_.KnownRegularFile(
                                              folder, std::string_view(host).substr(slash + 1));
    return ReadFileOf(fd, dir_fd >= 0 && regular);
  }
  if (!host_paths_.count(path) && !InsideDrive(host)) return nullptr;
  bool made = false;
  std::unique_ptr<File> file = OpenForWriting(host, m, made, before_in_place);
  if (made) index_.Added(host);
  return file;
}

bool HostFileSystem::RemoveFile(const std::string& path) {
  const std::string host = Resolve(path);
  os::FileInfo st;
  if (host.empty() || !InsideDrive(host) || !os::LinkInfo(host, st) ||
      st.kind != os::Kind::kRegular || !os::RemoveFile(host)) {
    return false;
  }
  index_.Removed(host);
  return true;
}

bool HostFileSystem::MoveWithoutReplacing(const std::string& from, const std::string& to) {
  const std::string source = Resolve(from);
  const std::string target = Resolve(to);
  os::FileInfo st;
  if (source.empty() || target.empty() || !InsideDrive(source) || !InsideDrive(target) ||
      !os::LinkInfo(source, st) || st.kind != os::Kind::kRegular || Exists(to) ||
      !WhyPathIsAmbiguous(to).empty() || !os::RenameNoReplace(source, target)) {
    return false;
  }
  index_.Removed(source);
  index_.Added(target);
  return true;
}

std::string HostFileSystem::MakeWorkFolder(const std::string& path) {
  const std::string host = Resolve(path);
  if (host.empty()) return "it is not on drive C:";
  if (!InsideDrive(host)) return "a folder of its path is a link that leads out of drive C:";
  // DOS would make and use another folder than the one checked here.
  if (std::string why = WhyPathIsAmbiguous(path); !why.empty()) return why;
  os::FileInfo st;
  if (!os::LinkInfo(host, st)) {
    if (!os::MakeFolder(host) || !os::LinkInfo(host, st)) {
      return std::string("it cannot be made (") + std::strerror(errno) + ")";
    }
    index_.Added(host);
  }
  if (st.kind == os::Kind::kLink) return "it is a symbolic link, not a folder";
  if (st.kind != os::Kind::kFolder) return "a file of that name is in the way";
  if (!os::CanWriteIn(host)) return "files cannot be made in it";
  return {};
}

bool HostFileSystem::IsSymbolicLink(const std::string& path) {
  const std::string host = Resolve(path);
  os::FileInfo st;
  return !host.empty() && os::LinkInfo(host, st) && st.kind == os::Kind::kLink;
}

bool HostFileSystem::RemoveDir(const std::string& path) {
  const std::string host = Resolve(path);
  if (host.empty() || !InsideDrive(host) || !os::RemoveFolder(host)) return false;
  index_.Removed(host);
  return true;
}

bool HostFileSystem::RemoveTree(const std::string& path) {
  const std::string host = Resolve(path);
  os::FileInfo st;
  if (host.empty() || !InsideDrive(host) || !os::LinkInfo(host, st) ||
      st.kind != os::Kind::kFolder) {
    return false;
  }
  const bool removed = os::RemoveTree(host);
  index_.Removed(host);
  return removed;
}

std::vector<DirEntry> HostFileSystem::ListDirectory(const std::string& path) {
  std::vector<DirEntry> entries;
  const std::string host = Resolve(path);
  std::vector<os::Entry> listed;
  if (host.empty() || !os::ListFolder(host, listed)) return entries;
  for (os::Entry& e : listed) {
    os::FileInfo st;
    const bool dir = os::LinkInfo(host + "/" + e.name, st) && st.kind == os::Kind::kFolder;
    entries.push_back({std::move(e.name), dir});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

bool HostFileSystem::Exists(const std::string& path) {
  if (host_paths_.count(path)) {
    os::FileInfo st;
    return os::Info(path, st);
  }
  // A name its folder's listing does not hold is not there: no need to ask
  // the file system again.
  bool listed_absent = false;
  std::string host;
  if (const std::size_t name = NameBesideLastDropped(path); name != std::string::npos) {
    // Its folder was resolved for the last dropped file.
    const std::string_view folder = os::FolderOf(last_dropped_.host);
    const std::string match =
        MatchComponent(folder, std::string_view(path).substr(name), &index_, &listed_absent);
    if (listed_absent) return false;
    os::AppendPart(host = folder, match);
  } else {
    std::vector<std::string> parts;
    if (!ParseDosPath(path, cwd_, parts)) return false;
    host = ResolveComponents(drive_dir_, parts, &index_, &listed_absent);
  }
  if (listed_absent) return false;
  // A link is there, dangling or not: DOSBox would make the file it names.
  os::FileInfo st;
  return os::LinkInfo(host, st);
}

std::string HostFileSystem::WhyPathIsAmbiguous(const std::string& path) {
  std::vector<std::string> parts;
  if (!ParseDosPath(path, cwd_, parts)) return {};
  return vorlanx::WhyPathIsAmbiguous(drive_dir_, parts, index_);
}

bool HostFileSystem::ChangeDir(const std::string& path) {
  std::vector<std::string> parts;
  if (!ParseDosPath(path, cwd_, parts)) return false;
  if (!IsDirectory(ResolveComponents(drive_dir_, parts, &index_))) return false;
  cwd_ = std::move(parts);
  return true;
}

}  // namespace vorlanx
