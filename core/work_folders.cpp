#include "core/work_folders.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/text.h"

namespace vorlanx {

namespace {

// The work directories, in the order in which they can be removed (the
// inner ones first).
static const char* const kWorkDirectories[] = {
    kExtractionRoot, kErrorFolder, kVirusFolder, kCheckFolder, kHoldingRoot,
};

// The per-archive folders under `root`, as DOS paths.
std::vector<std::string> ArchiveFoldersUnder(Platform& platform, const std::string& root) {
  std::vector<std::string> folders;
  for (const DirEntry& e : platform.ListDirectory(root)) {
    if (e.directory && IsFolderNumber(e.name)) folders.push_back(root + "\\" + e.name);
  }
  return folders;
}

}  // namespace

bool IsFolderNumber(const std::string& name) {
  return !name.empty() && name.size() <= 8 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

ArchiveFolders FoldersOfArchive(unsigned n) {
  const std::string number = std::to_string(n);
  std::string group_number(1, '\\');
  group_number += std::to_string(n / kArchivesPerGroup);
  const std::string group = std::string(kCheckFolder) + group_number;
  const std::string check = group + "\\" + number;
  return {.extraction = std::string(kExtractionRoot) + "\\" + number,
          .holding = std::string(kHoldingRoot) + "\\" + number,
          .label = "V" + number,
          .failed = "F" + number,
          .readback = std::string(kExtractionRoot) + "\\" + number + "R",
          .error_group = std::string(kErrorFolder) + group_number,
          .check_group = group,
          .members = check + ".MEM",
          .list = check + ".LST",
          .report = check + ".REP"};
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

namespace {

// The originals the batch file holds aside, by their holding folder in
// upper case ("\VORLANX\2"): its lines "@MOVE <original> \VORLANX\<n>"
// (MOVE named by its full path or not, the folder with the drive or not),
// the original as written, '%' no longer doubled.
std::map<std::string, std::string> OriginalsTheBatchHolds(Platform& platform) {
  std::map<std::string, std::string> held;
  const std::unique_ptr<File> batch = platform.Open(kBatchFile, "rb");
  if (!batch) return held;
  std::string text;
  char block[16 * 1024];
  for (std::size_t got; (got = batch->Read(block, sizeof block)) > 0;) text.append(block, got);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    std::vector<std::string> words;
    for (std::size_t w = at; w < end;) {
      const std::size_t blank = std::min(text.find(' ', w), end);
      if (blank > w) words.push_back(text.substr(w, blank - w));
      w = blank + 1;
    }
    at = end + 1;
    if (words.size() != 3 || words[0].size() < 2 || words[0][0] != '@') continue;
    const std::string program = UpperCase(words[0].substr(1 + FileNameStart(words[0].substr(1))));
    if (program != "MOVE" && program != "MOVE.COM") continue;
    std::string folder = UpperCase(words[2]);
    if (folder.starts_with("C:")) folder.erase(0, 2);
    const std::string root = std::string(kHoldingRoot) + "\\";
    if (!folder.starts_with(root) || !IsFolderNumber(folder.substr(root.size()))) continue;
    std::string original;
    for (std::size_t i = 0; i < words[1].size(); ++i) {
      original += words[1][i];
      if (words[1][i] == '%' && i + 1 < words[1].size() && words[1][i + 1] == '%') ++i;
    }
    held[folder] = std::move(original);
  }
  return held;
}

}  // namespace

std::vector<HeldFile> HeldOriginals(Platform& platform) {
  std::vector<HeldFile> held;
  if (platform.IsSymbolicLink(kHoldingRoot)) return held;  // refused as a work folder
  std::map<std::string, std::string> originals;
  bool batch_read = false;
  for (const std::string& folder : ArchiveFoldersUnder(platform, kHoldingRoot)) {
    for (const DirEntry& e : platform.ListDirectory(folder)) {
      // The batch is read only when something is held.
      if (!batch_read) originals = OriginalsTheBatchHolds(platform);
      batch_read = true;
      HeldFile file{"C:" + folder + "\\" + e.name, {}, false};
      const auto known = originals.find(UpperCase(folder));
      if (known != originals.end()) {
        const std::string& original = known->second;
        if (!e.directory && SameIgnoringCase(e.name, original.substr(FileNameStart(original)))) {
          file.original = original;
        } else {
          file.other = true;
        }
      }
      held.push_back(std::move(file));
    }
  }
  return held;
}

std::string HeldOriginalsNote(const std::vector<HeldFile>& held) {
  // Each only copy with the place it came from, where the batch tells it.
  std::vector<std::string> copies, others;
  bool all_known = true;
  for (const HeldFile& h : held) {
    if (h.other) {
      others.push_back(h.path);
    } else {
      copies.push_back(h.original.empty() ? h.path : h.path + " (from " + h.original + ")");
      all_known = all_known && !h.original.empty();
    }
  }
  const auto joined = [](const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& p : paths) names += (names.empty() ? "" : ", ") + p;
    return names;
  };
  std::string note;
  if (!copies.empty()) {
    const bool one = copies.size() == 1;
    note = "A batch was stopped before it had made the new archive of " +
           std::string(one ? "an original" : "some originals") + ". " +
           (one ? "This file is the only copy of its original: "
                : "These files are the only copies of their originals: ") +
           joined(copies) + ". Move " + (one ? "it" : "each") + " back to where it came from" +
           (all_known ? "" : " (the log names it)");
  }
  if (!others.empty()) {
    const bool one = others.size() == 1;
    if (!note.empty()) note += ". ";
    note += joined(others) +
            (one ? " is no original: the stopped batch held another file in that folder, and an "
                   "archive's extractor may have put it there. Look at it, then remove it"
                 : " are no originals: the stopped batch held other files in those folders, and "
                   "an archive's extractor may have put them there. Look at them, then remove "
                   "them");
  }
  return note + ", then drop the files again.";
}

void RemoveExtractionFolders(Platform& platform) {
  // A work folder that is a link leads out of drive C:: nothing under it
  // is removed (the drop then refuses the link).
  if (platform.IsSymbolicLink(kExtractionRoot)) return;
  for (const std::string& folder : ArchiveFoldersUnder(platform, kExtractionRoot)) {
    platform.RemoveTree(folder);
  }
  // The read-back folders <n>R hold copies of what a new archive holds,
  // and the check tool's files only what it wrote: neither is anyone's
  // only copy.
  for (const DirEntry& e : platform.ListDirectory(kExtractionRoot)) {
    if (e.directory && e.name.size() > 1 && (e.name.back() == 'R' || e.name.back() == 'r') &&
        IsFolderNumber(e.name.substr(0, e.name.size() - 1))) {
      platform.RemoveTree(std::string(kExtractionRoot) + "\\" + e.name);
    }
  }
  if (platform.Exists(kCheckFolder) && !platform.IsSymbolicLink(kHoldingRoot) &&
      !platform.IsSymbolicLink(kCheckFolder)) {
    platform.RemoveTree(kCheckFolder);
  }
}

std::string FreeNameIn(Platform& platform, const std::string& folder, const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string base = name.substr(0, dot);
  // A name MOVE numbered already counts on from its own base.
  const std::size_t tilde = base.rfind('~');
  if (tilde != std::string::npos && tilde > 0 && tilde + 1 < base.size() &&
      IsFolderNumber(base.substr(tilde + 1))) {
    base.resize(tilde);
  }
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (unsigned n = 0; n <= 65535; ++n) {
    std::string candidate = name;
    if (n > 0) {
      std::string suffix(1, '~');
      suffix += std::to_string(n);
      candidate = base.substr(0, 8 > suffix.size() ? 8 - suffix.size() : 0);
      candidate += suffix;
      candidate += extension;
    }
    // A name of digits alone would stand in a group's way.
    if (!IsFolderNumber(candidate) && !platform.Exists(folder + "\\" + candidate)) {
      return candidate;
    }
  }
  return {};
}

void GatherFailedOriginals(Platform& platform) {
  if (platform.IsSymbolicLink(kHoldingRoot) || platform.IsSymbolicLink(kErrorFolder)) return;
  for (const std::string& group : ArchiveFoldersUnder(platform, kErrorFolder)) {
    if (platform.IsSymbolicLink(group)) continue;
    for (const DirEntry& e : platform.ListDirectory(group)) {
      if (e.directory) continue;
      // A name taken in ERROR (an earlier batch's original of that name)
      // gives the file the next free one, as MOVE does; a move that fails
      // leaves it in its group, where the user finds it.
      const std::string name = FreeNameIn(platform, kErrorFolder, e.name);
      if (!name.empty()) {
        platform.MoveWithoutReplacing(group + "\\" + e.name,
                                      std::string(kErrorFolder) + "\\" + name);
      }
    }
    platform.RemoveDir(group);  // when emptied
  }
}

void RemoveEmptyWorkDirectories(Platform& platform) {
  const bool holding_linked = platform.IsSymbolicLink(kHoldingRoot);
  if (!holding_linked) {
    platform.RemoveFile(kEmptyCommentFile);
    for (const std::string& folder : ArchiveFoldersUnder(platform, kHoldingRoot)) {
      platform.RemoveDir(folder);
    }
    if (!platform.IsSymbolicLink(kErrorFolder)) {
      for (const std::string& group : ArchiveFoldersUnder(platform, kErrorFolder)) {
        platform.RemoveDir(group);
      }
    }
  }
  for (const char* dir : kWorkDirectories) {
    const bool inside_link = holding_linked && std::string(dir).rfind(kHoldingRoot, 0) == 0;
    if (!inside_link && !platform.IsSymbolicLink(dir)) platform.RemoveDir(dir);
  }
}

}  // namespace vorlanx
