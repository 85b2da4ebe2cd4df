#include "host/folder_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/os.h"

namespace vorlanx {

namespace {

// One entry of a folder being walked.
struct Entry {
  std::string name;  // as the file system spells it
  bool folder;       // a folder itself, not a link to one: walked into
};

// A folder on the walk's path: its entries in name order and the next one
// to take.
struct Level {
  std::string host;      // its host path, as the files' paths begin
  std::string relative;  // its path relative to the walked folder ("" for that one)
  std::vector<Entry> entries;
  std::size_t next;
};

bool Excluded(const std::vector<std::string>& excludes, const std::string& name,
              const std::string& relative) {
  for (const std::string& pattern : excludes) {
    // In the relative path a "*" stays within one folder, as in a shell.
    if (os::Matches(pattern, name, false) || os::Matches(pattern, relative, true)) {
      return true;
    }
  }
  return false;
}

// Reads the entries of `host` into `level`, sorted; false (with errno)
// when the folder cannot be read.
bool ReadLevel(Level& level) {
  std::vector<os::Entry> listed;
  if (!os::ListFolder(level.host, listed)) return false;
  for (os::Entry& e : listed) {
    bool folder = e.kind == os::Kind::kFolder;
    if (e.kind == os::Kind::kUnknown) {
      // Some file systems do not say: LinkInfo does, without following a link.
      os::FileInfo st;
      folder = os::LinkInfo(level.host + "/" + e.name, st) && st.kind == os::Kind::kFolder;
    }
    level.entries.push_back(Entry{std::move(e.name), folder});
  }
  std::sort(level.entries.begin(), level.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

}  // namespace

FolderFiles FilesUnder(const std::string& folder, const std::vector<std::string>& excludes) {
  FolderFiles out;
  // The folder's path without trailing slashes, so that its files' paths
  // hold one slash between the parts ("/" itself stays).
  std::string top = folder;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  const std::string prefix = top == "/" ? "" : top;

  std::vector<Level> path;  // the folders the walk is in, the walked folder first
  const auto enter = [&](std::string host, std::string relative) {
    Level level{std::move(host), std::move(relative), {}, 0};
    if (!ReadLevel(level)) {
      out.problems.push_back("Could not read the folder " + level.host + ": " +
                             std::strerror(errno));
      return;
    }
    path.push_back(std::move(level));
  };
  enter(top, "");
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.entries.size()) {
      path.pop_back();
      continue;
    }
    Entry entry = std::move(level.entries[level.next++]);
    std::string relative = level.relative;
    if (!relative.empty()) relative += '/';
    relative += entry.name;
    if (Excluded(excludes, entry.name, relative)) continue;
    std::string host = (path.size() == 1 ? prefix : level.host);
    host += '/';
    host += entry.name;
    if (entry.folder) {
      enter(std::move(host), std::move(relative));  // `level` may move: not used again
    } else {
      out.files.push_back(std::move(host));
    }
  }
  return out;
}

}  // namespace vorlanx
