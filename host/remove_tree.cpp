// os::RemoveTree for every system, walked with the calls of host/os.h
// alone: std::filesystem::remove_all goes into junctions and folder links
// on Windows (MinGW's library takes every reparse point for a folder), and
// would empty the folder one leads to.
#include <cerrno>
#include <string>
#include <vector>

#include "host/os.h"

namespace vorlanx::os {

namespace {

// Removes the entry `path` of the kind `kind` (kUnknown: looked up, the
// link itself).
bool RemoveEntry(const std::string& path, Kind kind) {
  if (kind == Kind::kUnknown) {
    FileInfo st;
    if (!LinkInfo(path, st)) return errno == ENOENT;
    kind = st.kind;
  }
  if (kind == Kind::kLink) {
    // The link itself: a file link by RemoveFile; a folder link or junction
    // on Windows only by RemoveFolder, which removes the link, not what it
    // leads to (POSIX unlinks every link, so the second never runs there).
    return RemoveFile(path) || RemoveFolder(path);
  }
  if (kind != Kind::kFolder) return RemoveFile(path);
  std::vector<Entry> entries;
  bool all = ListFolder(path, entries);
  for (const Entry& e : entries) {
    if (!RemoveEntry(path + "/" + e.name, e.kind)) all = false;
  }
  return RemoveFolder(path) && all;
}

}  // namespace

bool RemoveTree(const std::string& path) {
  return RemoveEntry(path, Kind::kUnknown);
}

}  // namespace vorlanx::os
