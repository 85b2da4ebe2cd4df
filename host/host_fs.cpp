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
#include <optional>

#include "platform/text.h"

namespace vorlanx {

namespace fs = std::filesystem;

namespace {

// The host entry a DOS component names: the one spelled exactly as written,
// else the first case-insensitive match in byte order, else the name as
// written (something about to be created).
std::string MatchComponent(std::string_view dir, std::string_view name, DirectoryIndex* index,
                           bool* listed_absent = nullptr) {
  if (index == nullptr) {
    // The exact spelling wins, and needs no scan of the directory.
    struct stat st {};
    std::string path(dir);
    (path += '/') += name;
    if (::lstat(path.c_str(), &st) == 0) return std::string(name);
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
    host += '/';
    host += match;
  }
  return host;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsDirectory(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file opened through the C library; bytes pass unchanged.
class HostFile : public File {
 public:
  explicit HostFile(std::FILE* f, std::unique_ptr<char[]> buffer = nullptr)
      : f_(f), buffer_(std::move(buffer)) {}
  ~HostFile() override { std::fclose(f_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::size_t Read(void* buf, std::size_t n) override { return std::fread(buf, 1, n, f_); }
  // One thread writes a file: the C library need not lock it for each call.
  bool Write(const void* buf, std::size_t n) override {
    return ::fwrite_unlocked(buf, 1, n, f_) == n;
  }
  bool Flush() override { return std::fflush(f_) == 0; }
  bool Seek(std::int64_t offset, Whence whence) override {
    const int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Cur ? SEEK_CUR : SEEK_END;
    return ::fseeko(f_, static_cast<off_t>(offset), w) == 0;
  }
  std::int64_t Tell() override { return ::ftello(f_); }

 private:
  std::FILE* f_;
  std::unique_ptr<char[]> buffer_;  // f_'s buffer when it has one of ours; outlives it
};

// A file opened for reading, read through a buffer of its own: the
// identification reads a few small pieces near the start of a file, often
// the same bytes twice, and a whole drop of files is read this way. One
// read from the disk serves them all.
class HostReadFile : public File {
 public:
  HostReadFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~HostReadFile() override { ::close(fd_); }
  HostReadFile(const HostReadFile&) = delete;
  HostReadFile& operator=(const HostReadFile&) = delete;

  // The size when it is not known yet.
  static constexpr std::int64_t kSizeUnknown = -1;

  std::size_t Read(void* buf, std::size_t n) override {
    if (n == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buf);
    // Most reads lie within the block held.
    if (pos_ >= start_ &&
        pos_ + static_cast<std::int64_t>(n) <= start_ + static_cast<std::int64_t>(held_)) {
      std::memcpy(out, block_ + (pos_ - start_), n);
      pos_ += static_cast<std::int64_t>(n);
      return n;
    }
    std::size_t got = 0;
    while (got < n && (size_ == kSizeUnknown || pos_ < size_)) {
      if (pos_ < start_ || pos_ >= start_ + static_cast<std::int64_t>(held_)) {
        const ssize_t r = ::pread(fd_, block_, sizeof block_, pos_);
        if (r <= 0) break;  // past the end, which is not known from here
        // A short read from inside the file has reached its end: the size
        // is known, and reads past it need not ask again.
        if (static_cast<std::size_t>(r) < sizeof block_) size_ = pos_ + r;
        start_ = pos_;
        held_ = static_cast<std::size_t>(r);
      }
      const std::size_t at = static_cast<std::size_t>(pos_ - start_);
      const std::size_t take = std::min(n - got, held_ - at);
      std::memcpy(out + got, block_ + at, take);
      got += take;
      pos_ += static_cast<std::int64_t>(take);
    }
    return got;
  }
  bool Write(const void*, std::size_t) override { return false; }
  bool Flush() override { return true; }
  bool Seek(std::int64_t offset, Whence whence) override {
    if (whence == Whence::End && size_ == kSizeUnknown) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return false;
      size_ = static_cast<std::int64_t>(st.st_size);
    }
    const std::int64_t base = whence == Whence::Set ? 0 : whence == Whence::Cur ? pos_ : size_;
    if (base + offset < 0) return false;
    pos_ = base + offset;
    return true;
  }
  std::int64_t Tell() override { return pos_; }

 private:
  // Enough for the identification's reads of one file, a self-extractor's
  // signatures at 500 and 770 bytes among them, but for its last bytes.
  static constexpr std::size_t kBlock = 1024;
  int fd_;                  // the open file
  std::int64_t size_;       // its size when it was opened
  std::int64_t pos_ = 0;    // where the next read starts
  std::int64_t start_ = 0;  // the file offset of block_[0]
  std::size_t held_ = 0;    // bytes block_ holds
  std::uint8_t block_[kBlock] = {};
};

// The buffer of a file opened for writing.
constexpr std::size_t kWriteBuffer = 64 * 1024;

// The C library mode for a DOS one: text and binary are the same here.
std::string HostMode(const std::string& mode) {
  std::string m;
  for (char c : mode) {
    if (c == 'r' || c == 'w' || c == 'a' || c == '+') m += c;
  }
  return m + "b";
}

}  // namespace

const DirectoryIndex::Entry* DirectoryIndex::Names::Get(std::string_view name) const {
  if (!first.name.empty() && first.name == name) return &first;
  for (const Entry& e : more) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::vector<std::string> DirectoryIndex::Names::All() const {
  std::vector<std::string> names;
  if (first.name.empty()) return names;
  names.push_back(first.name);
  for (const Entry& e : more) names.push_back(e.name);
  return names;
}

void DirectoryIndex::Names::Add(Entry entry) {
  if (first.name.empty() || first.name == entry.name) {
    first = std::move(entry);
    return;
  }
  for (Entry& e : more) {
    if (e.name == entry.name) {
      e = std::move(entry);
      return;
    }
  }
  // Kept in byte order, the first entry the smallest.
  if (entry.name < first.name) std::swap(entry, first);
  const auto at = std::upper_bound(more.begin(), more.end(), entry.name,
                                   [](const std::string& n, const Entry& e) { return n < e.name; });
  more.insert(at, std::move(entry));
}

void DirectoryIndex::Names::Remove(const std::string& name) {
  if (!first.name.empty() && first.name == name) {
    if (more.empty()) {
      first = Entry{};
    } else {
      first = std::move(more.front());
      more.erase(more.begin());
    }
    return;
  }
  std::erase_if(more, [&](const Entry& e) { return e.name == name; });
}

DirectoryIndex::Listing& DirectoryIndex::Read(const std::string& dir) {
  Listing listing{false, {}, {}};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) listing.changed = st.st_mtim;
  if (DIR* d = ::opendir(dir.c_str())) {
    listing.readable = true;
    std::vector<Entry> entries;
    while (const dirent* e = ::readdir(d)) {
      std::string entry = e->d_name;
      if (entry == "." || entry == "..") continue;
      entries.push_back({std::move(entry), e->d_type == DT_REG});
    }
    ::closedir(d);
    // In the byte order of the upper-cased names, twins in the byte order
    // of their own: sorted through the first eight bytes upper-cased as a
    // number, which most names differ in.
    struct Place {
      std::uint64_t prefix;  // the first eight bytes of the upper-cased name
      std::uint32_t at;      // the entry's place in `entries`
    };
    std::vector<Place> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& name = entries[i].name;
      std::uint64_t prefix = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        prefix =
            (prefix << 8) | (k < name.size() ? static_cast<unsigned char>(UpperChar(name[k])) : 0U);
      }
      order.push_back({prefix, static_cast<std::uint32_t>(i)});
    }
    const auto upper_less = [](std::string_view a, std::string_view b) {
      const std::size_t n = std::min(a.size(), b.size());
      for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(UpperChar(a[i]));
        const auto y = static_cast<unsigned char>(UpperChar(b[i]));
        if (x != y) return x < y;
      }
      return a.size() < b.size();
    };
    std::sort(order.begin(), order.end(), [&](const Place& a, const Place& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      const std::string& x = entries[a.at].name;
      const std::string& y = entries[b.at].name;
      if (upper_less(x, y)) return true;
      if (upper_less(y, x)) return false;
      return x < y;
    });
    std::vector<std::pair<std::string, Names>> grouped;
    grouped.reserve(entries.size());
    for (const Place& p : order) {
      Entry& entry = entries[p.at];
      if (grouped.empty() || !SameIgnoringCase(grouped.back().first, entry.name)) {
        grouped.emplace_back(UpperCase(entry.name), Names{});
      }
      grouped.back().second.Add(std::move(entry));
    }
    listing.by_name.Assign(std::move(grouped));
  }
  ++generation_;
  return listings_[dir] = std::move(listing);
}

std::vector<std::string> DirectoryIndex::Matches(const std::string& dir, const std::string& name) {
  const Names* names = Find(dir, name);
  return names != nullptr ? names->All() : NamesIgnoringCase(dir, name);
}

const DirectoryIndex::Names* DirectoryIndex::Find(std::string_view dir, std::string_view name) {
  static const Names kNone{};
  Listing* listing = nullptr;
  bool was_read = true;  // the listing was there before this call
  if (last_.listing != nullptr && last_.listing_generation == generation_ && last_.dir == dir) {
    listing = last_.listing;
  } else {
    last_.dir = dir;
    auto it = listings_.find(last_.dir);
    was_read = it != listings_.end();
    listing = was_read ? &it->second : &Read(last_.dir);
    last_.listing = listing;
    last_.listing_generation = generation_;
  }
  const Names* found = listing->by_name.Find(name);
  if ((found == nullptr || found->Count() == 0) && was_read && !trusted_) {
    // Not there when the folder was read: read it again if it has changed
    // since (a name is looked for after it was made, by another program).
    struct stat st {};
    if (::stat(last_.dir.c_str(), &st) == 0 && !SameTime(st.st_mtim, listing->changed)) {
      listing = &Read(last_.dir);
      found = listing->by_name.Find(name);
    }
  }
  if (!listing->readable) return nullptr;
  return found == nullptr ? &kNone : found;
}

bool DirectoryIndex::KnownRegularFile(std::string_view dir, std::string_view name) {
  auto it = listings_.find(std::string(dir));
  if (it == listings_.end()) return false;
  const Names* found = it->second.by_name.Find(name);
  if (found == nullptr) return false;
  const Entry* entry = found->Get(name);
  return entry != nullptr && entry->regular;
}

bool DirectoryIndex::Canonical(const std::string& dir, std::string& canonical) {
  auto it = canonical_.find(dir);
  if (it == canonical_.end()) {
    std::error_code ec;
    const std::string c = fs::weakly_canonical(fs::path(dir), ec).string();
    if (ec) return false;
    it = canonical_.emplace(dir, c).first;
  }
  canonical = it->second;
  return true;
}

const std::string& DirectoryIndex::WorkingDirectory() {
  if (working_dir_.empty()) {
    std::error_code ec;
    working_dir_ = fs::current_path(ec).string();
  }
  return working_dir_;
}

void DirectoryIndex::Forget(const std::string& dir) {
  ++generation_;
  listings_.erase(dir);
}

void DirectoryIndex::Added(const std::string& path) {
  ++generation_;
  folders_on_drive_.clear();  // a twin may have appeared
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  auto it = listings_.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == listings_.end()) return;
  // Made by the program itself: not known as a regular file, so that it is
  // checked when it is opened.
  std::string name = path.substr(slash + 1);
  Names& names = it->second.by_name[name];
  if (names.Get(name) == nullptr) names.Add({std::move(name), false});
}

void DirectoryIndex::Removed(const std::string& path) {
  ++generation_;
  folders_on_drive_.clear();
  for (auto it = folder_fds_.begin(); it != folder_fds_.end();) {
    if (it->first == path || it->first.rfind(path + "/", 0) == 0) {
      if (it->second >= 0) ::close(it->second);
      it = folder_fds_.erase(it);
    } else {
      ++it;
    }
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  // The folder's own listing, and those of the folders below it.
  for (auto it = listings_.begin(); it != listings_.end();) {
    if (it->first == path || it->first.rfind(path + "/", 0) == 0) {
      it = listings_.erase(it);
    } else {
      ++it;
    }
  }
  auto it = listings_.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == listings_.end()) return;
  const std::string name = path.substr(slash + 1);
  // An emptied entry stands for the name's absence.
  if (Names* found = it->second.by_name.Find(name)) found->Remove(name);
}

int DirectoryIndex::FolderDescriptor(std::string_view dir) {
  if (last_.fd_generation == generation_ && last_.fd_dir == dir) return last_.fd;
  last_.fd_dir = dir;
  auto it = folder_fds_.find(last_.fd_dir);
  if (it == folder_fds_.end()) {
    it = folder_fds_
             .emplace(last_.fd_dir, ::open(last_.fd_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
             .first;
  }
  last_.fd = it->second;
  last_.fd_generation = generation_;
  return it->second;
}

DirectoryIndex::~DirectoryIndex() {
  ForgetAll();
}

void DirectoryIndex::ForgetAll() {
  ++generation_;
  for (const auto& [dir, fd] : folder_fds_) {
    if (fd >= 0) ::close(fd);
  }
  folder_fds_.clear();
  listings_.clear();
  folders_on_drive_.clear();
  canonical_.clear();
  working_dir_.clear();
}

std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name,
                                           DirectoryIndex* index) {
  if (index != nullptr) return index->Matches(dir, name);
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
                      const std::vector<std::string>& cwd, DirectoryIndex* index) {
  std::vector<std::string> parts;
  if (!ParseDosPath(dos_path, cwd, parts)) return {};
  return ResolveComponents(drive_dir, parts, index);
}

namespace {

// Why `name`, a component of a dropped path in the host folder `dir`,
// cannot be a DOS name there; "" when it can. It must be the only entry of
// its spelling: a DOS program given the name could reach a twin that
// differs in case.
// `regular`, when given, tells whether the folder's listing shows it as a
// regular file.
std::string WhyNotADosComponent(const std::string& dir, std::string_view name,
                                DirectoryIndex& folders, bool* regular = nullptr) {
  if (!IsDosName(name)) return "\"" + std::string(name) + "\" is not a DOS name (8.3 characters)";
  if (IsDosDeviceName(name)) {
    return "\"" + std::string(name) +
           "\" names a DOS device, which DOS would open instead of the file";
  }
  const DirectoryIndex::Names* names = folders.Find(dir, name);
  if (regular != nullptr) {
    const DirectoryIndex::Entry* entry = names != nullptr ? names->Get(name) : nullptr;
    *regular = entry != nullptr && entry->regular;
  }
  const std::size_t same =
      names != nullptr ? names->Count() : NamesIgnoringCase(dir, std::string(name)).size();
  if (same > 1) return "\"" + std::string(name) + "\" has a twin that differs only in case";
  return {};
}

}  // namespace

const DirectoryIndex::FolderOnDrive& DirectoryIndex::Folder(const std::string& drive_dir,
                                                            std::string_view raw_parent_view) {
  if (last_.folder != nullptr && last_.folder_generation == generation_ &&
      last_.raw_parent == raw_parent_view) {
    return *last_.folder;
  }
  const std::string raw_parent(raw_parent_view);
  auto it = folders_on_drive_.find(raw_parent);
  if (it != folders_on_drive_.end()) {
    last_.raw_parent = raw_parent;
    last_.folder = &it->second;
    last_.folder_generation = generation_;
    return it->second;
  }

  FolderOnDrive folder{false, {}, {}, {}};
  fs::path abs(raw_parent.empty() ? "." : raw_parent);
  if (abs.is_relative()) abs = fs::path(WorkingDirectory()) / abs;
  abs = abs.lexically_normal();
  std::string root_text, parent_text;
  const bool canonical = Canonical(drive_dir, root_text) && Canonical(abs.string(), parent_text);
  const fs::path rel = fs::path(parent_text).lexically_relative(fs::path(root_text));
  if (!canonical || rel.empty() || *rel.begin() == "..") {
    folder.why = "it is not on drive C: (" + root_text + ")";
  } else {
    folder.ok = true;
    folder.dos = "C:";
    folder.host = root_text;
    for (const fs::path& comp : rel) {
      if (comp == ".") continue;
      const std::string name = comp.string();
      folder.why = WhyNotADosComponent(folder.host, name, *this);
      if (!folder.why.empty()) {
        folder.ok = false;
        break;
      }
      folder.dos += "\\" + name;
      folder.host += "/" + name;
    }
  }
  return folders_on_drive_[raw_parent] = folder;
}

DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path,
                      DirectoryIndex* index, std::string* host_out, bool* regular_out) {
  DroppedPath out{false, {}, host_path, {}};
  std::optional<DirectoryIndex> own;  // for a call without an index of the caller's
  DirectoryIndex& folders = index != nullptr ? *index : own.emplace();
  // A folder is not a file to convert, wherever it is; asked only of a path
  // that is refused or not known as a regular file.
  const auto folder_refused = [&out](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    out.why = "it is a folder, not a file";
    return true;
  };
  std::string_view trimmed = host_path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);

  // The file's own name, and the folder it lies in as given: the folder's
  // answer is the same for every file of it. A name that is "." or ".."
  // makes the folder another one: then the whole path is the folder.
  const std::size_t slash = trimmed.rfind('/');
  std::string_view name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  std::string_view raw_parent = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
  // The folder without the separators after it: a folder that does not
  // exist keeps them through its canonical form.
  while (raw_parent.size() > 1 && raw_parent.back() == '/') raw_parent.remove_suffix(1);
  std::string name_made, parent_made;  // what `name` and `raw_parent` then are
  if (name.empty() || name == "." || name == "..") {
    fs::path abs(trimmed);
    if (abs.is_relative()) abs = fs::path(folders.WorkingDirectory()) / abs;
    abs = abs.lexically_normal();
    if (abs.has_relative_path() && !abs.filename().empty()) {
      name = name_made = abs.filename().string();
      raw_parent = parent_made = abs.parent_path().string();
    } else {
      if (folder_refused(host_path)) return out;
      std::string root_text;
      folders.Canonical(drive_dir, root_text);
      out.why = "it is not on drive C: (" + root_text + ")";
      return out;
    }
  }
  const DirectoryIndex::FolderOnDrive& folder = folders.Folder(drive_dir, raw_parent);
  if (!folder.ok) {
    if (!folder_refused(host_path)) out.why = folder.why;
    return out;
  }
  bool regular = false;
  out.why = WhyNotADosComponent(folder.host, name, folders, &regular);
  if (!out.why.empty()) return out;
  const auto host_of_file = [&] {
    std::string host;
    host.reserve(folder.host.size() + 1 + name.size());
    ((host += folder.host) += '/') += name;
    return host;
  };
  if (!regular && folder_refused(host_of_file())) return out;
  if (folder.dos.size() + 1 + name.size() > kMaxDosPath) {
    out.why = "its DOS path is longer than 79 characters";
    return out;
  }
  out.ok = true;
  out.dos.reserve(folder.dos.size() + 1 + name.size());
  ((out.dos += folder.dos) += '\\') += name;
  if (host_out != nullptr) *host_out = host_of_file();
  if (regular_out != nullptr) *regular_out = regular;
  return out;
}

HostFileSystem::HostFileSystem(std::string drive_dir) : drive_dir_(std::move(drive_dir)) {
  while (drive_dir_.size() > 1 && drive_dir_.back() == '/') drive_dir_.pop_back();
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

std::string HostFileSystem::Resolve(const std::string& path) const {
  if (IsLastDropped(path)) return last_dropped_.host;
  if (host_paths_.count(path)) return path;
  return DosToHost(drive_dir_, path, cwd_, &index_);
}

DroppedPath HostFileSystem::DosPathOf(const std::string& host_path) const {
  std::string host;
  bool regular = false;
  DroppedPath dropped = HostToDos(drive_dir_, host_path, &index_, &host, &regular);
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

std::unique_ptr<File> HostFileSystem::Open(const std::string& path, const std::string& mode) const {
  const bool last_dropped = IsLastDropped(path);
  std::string resolved;
  const std::string& host = last_dropped ? last_dropped_.host : (resolved = Resolve(path));
  if (host.empty()) return nullptr;
  // Only regular files: a directory is no file to DOS, and a pipe or a
  // device would block the read or the write.
  const std::string m = HostMode(mode);
  if (m == "rb") {
    // Opened without waiting (a pipe would block), then checked; from its
    // folder, which is held open, so that its path is not looked up again
    // for every file of a drop.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const std::size_t slash = host.rfind('/');
    const std::string_view folder =
        slash == std::string::npos ? std::string_view() : std::string_view(host).substr(0, slash);
    const int dir_fd = folder.empty() ? -1 : index_.FolderDescriptor(folder);
    const int fd = dir_fd >= 0 ? ::openat(dir_fd, host.c_str() + slash + 1, flags)
                               : ::open(host.c_str(), flags);
    if (fd < 0) return nullptr;
    // A file the folder's listing shows as a regular one needs no check of
    // its own; its size is asked for only if a read needs it.
    const bool regular =
        last_dropped ? last_dropped_.regular
                     : !folder.empty() && index_.KnownRegularFile(
                                              folder, std::string_view(host).substr(slash + 1));
    if (dir_fd >= 0 && regular) {
      return std::make_unique<HostReadFile>(fd, HostReadFile::kSizeUnknown);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<HostReadFile>(fd, static_cast<std::int64_t>(opened.st_size));
  }
  struct stat st {};
  const bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return nullptr;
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
  if (!exists && fd >= 0) index_.Added(host);  // a new name in that folder
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, m.c_str());
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  // The batch and the log of a drop of thousands of archives are megabytes:
  // written in large pieces, not in the C library's 4 KiB (which it keeps
  // to unless given a buffer).
  auto buffer = std::make_unique<char[]>(kWriteBuffer);
  std::setvbuf(f, buffer.get(), _IOFBF, kWriteBuffer);
  return std::make_unique<HostFile>(f, std::move(buffer));
}

bool HostFileSystem::RemoveFile(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::unlink(host.c_str()) != 0) {
    return false;
  }
  index_.Removed(host);
  return true;
}

std::string HostFileSystem::MakeWorkFolder(const std::string& path) const {
  const std::string host = Resolve(path);
  if (host.empty()) return "it is not on drive C:";
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0) {
    if (::mkdir(host.c_str(), 0755) != 0 || ::lstat(host.c_str(), &st) != 0) {
      return std::string("it cannot be made (") + std::strerror(errno) + ")";
    }
    index_.Added(host);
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
  if (host.empty() || ::rmdir(host.c_str()) != 0) return false;
  index_.Removed(host);
  return true;
}

bool HostFileSystem::RemoveTree(const std::string& path) const {
  const std::string host = Resolve(path);
  struct stat st {};
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  fs::remove_all(host, ec);
  index_.Removed(host);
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
  if (host_paths_.count(path)) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  // A name its folder's listing does not hold is not there: no need to ask
  // the file system again.
  bool listed_absent = false;
  std::string host;
  if (const std::size_t name = NameBesideLastDropped(path); name != std::string::npos) {
    // Its folder was resolved for the last dropped file.
    const std::string_view folder =
        std::string_view(last_dropped_.host).substr(0, last_dropped_.host.rfind('/'));
    const std::string match =
        MatchComponent(folder, std::string_view(path).substr(name), &index_, &listed_absent);
    if (listed_absent) return false;
    ((host = folder) += '/') += match;
  } else {
    std::vector<std::string> parts;
    if (!ParseDosPath(path, cwd_, parts)) return false;
    host = ResolveComponents(drive_dir_, parts, &index_, &listed_absent);
  }
  if (listed_absent) return false;
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0;
}

bool HostFileSystem::ChangeDir(const std::string& path) {
  std::vector<std::string> parts;
  if (!ParseDosPath(path, cwd_, parts)) return false;
  if (!IsDirectory(ResolveComponents(drive_dir_, parts, &index_))) return false;
  cwd_ = std::move(parts);
  return true;
}

}  // namespace vorlanx
