// The files under a folder, for a drop named by its folder.
//
// Each folder's entries are sorted by name (byte order) and walked depth
// first, so a folder's files and subfolders interleave by name, the way a
// listing of the tree shows them. Links are never followed: a link to a
// folder cannot lead the walk round in a loop, and a link of any kind is
// listed like a file, so that the drop's own checks refuse it with their
// reason, as for a link named on the command line.
#pragma once

#include <string>
#include <vector>

namespace vorlanx {

// The files under a folder, for a drop named by its folder.
struct FolderFiles {
  std::vector<std::string> files;     // host paths, in name order
  std::vector<std::string> problems;  // one message per folder that could not be read
};

// The files under `folder` (its path as given, each file's path begins with
// it). `excludes` are shell patterns (fnmatch): an entry whose name, or
// whose path relative to `folder` ("SUB/A.ZIP"), matches one is left out;
// an excluded folder is not entered. The walk holds the entries of the
// folders it is in, never more than the list it returns, and reads each
// folder once.
FolderFiles FilesUnder(const std::string& folder, const std::vector<std::string>& excludes);

}  // namespace vorlanx
