#include "core/work_folders.h"

#include <algorithm>

#include "platform/text.h"

namespace vorlanx {

namespace {

// The work directories, in the order in which they can be removed (the
// inner ones first).
static const char* const kWorkDirectories[] = {
    kExtractionRoot,
    kErrorFolder,
    kVirusFolder,
    kHoldingRoot,
};

// True for the name of a per-archive folder: decimal digits only.
bool IsArchiveNumber(const std::string& name) {
  return !name.empty() && name.size() <= 8 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The per-archive folders under `root`, as DOS paths.
std::vector<std::string> ArchiveFoldersUnder(Platform& platform, const std::string& root) {
  std::vector<std::string> folders;
  for (const DirEntry& e : platform.ListDirectory(root)) {
    if (e.directory && IsArchiveNumber(e.name)) folders.push_back(root + "\\" + e.name);
  }
  return folders;
}

}  // namespace

ArchiveFolders FoldersOfArchive(unsigned n) {
  const std::string number = std::to_string(n);
  return {std::string(kExtractionRoot) + "\\" + number, std::string(kHoldingRoot) + "\\" + number,
          "V" + number};
}

bool InWorkFolder(const std::string& dos_path) {
  // Compared without the drive, in upper case, '/' as '\\', without the
  // separators at its end; every dropped file passes here.
  std::string_view path = dos_path;
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (path.size() > 1 && separator(path.back())) path.remove_suffix(1);
  const auto under = [&](std::string_view root) {
    if (path.size() < root.size() || (path.size() > root.size() && !separator(path[root.size()]))) {
      return false;
    }
    for (std::size_t i = 0; i < root.size(); ++i) {
      if ((separator(path[i]) ? '\\' : UpperChar(path[i])) != root[i]) return false;
    }
    return true;
  };
  return under(kExtractionRoot) || under(kHoldingRoot);
}

std::vector<std::string> HeldOriginals(Platform& platform) {
  std::vector<std::string> held;
  if (platform.IsSymbolicLink(kHoldingRoot)) return held;  // refused as a work folder
  for (const std::string& folder : ArchiveFoldersUnder(platform, kHoldingRoot)) {
    for (const DirEntry& e : platform.ListDirectory(folder)) {
      held.push_back("C:" + folder + "\\" + e.name);
    }
  }
  return held;
}

std::string HeldOriginalsNote(const std::vector<std::string>& held) {
  std::string names;
  for (const std::string& h : held) names += (names.empty() ? "" : ", ") + h;
  const bool one = held.size() == 1;
  return "A batch was stopped before it had made the new archive of " +
         std::string(one ? "an original" : "some originals") + ". " +
         (one ? "This file is the only copy of its original: "
              : "These files are the only copies of their originals: ") +
         names + ". Move " + (one ? "it" : "each") +
         " back to where it came from (the log names it), then drop the files again.";
}

void RemoveExtractionFolders(Platform& platform) {
  // A work folder that is a link leads out of drive C:: nothing under it
  // is removed (the drop then refuses the link).
  if (platform.IsSymbolicLink(kExtractionRoot)) return;
  for (const std::string& folder : ArchiveFoldersUnder(platform, kExtractionRoot)) {
    platform.RemoveTree(folder);
  }
}

void RemoveEmptyWorkDirectories(Platform& platform) {
  const bool holding_linked = platform.IsSymbolicLink(kHoldingRoot);
  if (!holding_linked) {
    platform.RemoveFile(kEmptyCommentFile);
    for (const std::string& folder : ArchiveFoldersUnder(platform, kHoldingRoot)) {
      platform.RemoveDir(folder);
    }
  }
  for (const char* dir : kWorkDirectories) {
    const bool inside_link = holding_linked && std::string(dir).rfind(kHoldingRoot, 0) == 0;
    if (!inside_link && !platform.IsSymbolicLink(dir)) platform.RemoveDir(dir);
  }
}

}  // namespace vorlanx
