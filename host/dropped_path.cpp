#include "host/dropped_path.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "host/dos_path.h"
#include "host/os.h"
#include "platform/text.h"

namespace vorlanx {

namespace fs = std::filesystem;

namespace {

// `name` in quotes followed by `rest`, appended piece by piece: GCC 12 at
// -O3 takes a literal joined in front of a string for an overlapping copy
// (-Wrestrict).
std::string Quoted(std::string_view name, std::string_view rest) {
  std::string text(1, '"');
  text.append(name).append(1, '"').append(rest);
  return text;
}

// Why the DOS name `name` in the host folder `dir` could be taken by DOSBox
// for another entry of that folder, whose short name it may be; "" when it
// cannot.
std::string WhyNotAShortNameOfAnother(const std::string& dir, std::string_view name,
                                      DirectoryIndex& folders) {
  const std::string owner = folders.ShortNameOwner(dir, name);
  if (owner.empty()) return {};
  return Quoted(name, " may be the short name DOSBox gives ")
      .append(Quoted(owner,
                     " of the same folder, and DOS would then reach that file instead. "
                     "Rename one of them"));
}

// Why `name`, a component of a dropped path in the host folder `dir`,
// cannot be a DOS name there; "" when it can. It must be the only entry of
// its spelling: a DOS program given the name could reach a twin that
// differs in case.
// `regular`, when given, tells whether the folder's listing shows it as a
// regular file.
std::string WhyNotADosComponent(const std::string& dir, std::string_view name,
                                DirectoryIndex& folders, bool* regular = nullptr) {
  if (!IsDosName(name)) return Quoted(name, " is not a DOS name (8.3 characters)");
  if (IsDosDeviceName(name)) {
    return Quoted(name, " names a DOS device, which DOS would open instead of the file");
  }
  const DirectoryIndex::Names* names = folders.Find(dir, name);
  if (regular != nullptr) {
    const DirectoryIndex::Entry* entry = names != nullptr ? names->Get(name) : nullptr;
    *regular = entry != nullptr && entry->regular;
  }
  const std::size_t same =
      names != nullptr ? names->Count() : NamesIgnoringCase(dir, std::string(name)).size();
  if (same > 1) return Quoted(name, " has a twin that differs only in case");
  return WhyNotAShortNameOfAnother(dir, name, folders);
}

// The check of a folder of dropped files as given (`raw_parent`), the same
// for every file of it: made once and kept in the index.
const FolderOnDrive& CheckedFolder(DirectoryIndex& index, const std::string& drive_dir,
                                   std::string_view raw_parent) {
  if (const FolderOnDrive* kept = index.CheckedFolder(raw_parent)) return *kept;

  FolderOnDrive folder{false, {}, {}, {}};
  fs::path abs = os::PathOf(raw_parent.empty() ? std::string(".") : std::string(raw_parent));
  if (abs.is_relative()) abs = os::PathOf(index.WorkingDirectory()) / abs;
  abs = abs.lexically_normal();
  std::string root_text, parent_text;
  const bool canonical =
      index.Canonical(drive_dir, root_text) && index.Canonical(os::TextOf(abs), parent_text);
  const fs::path rel = os::PathOf(parent_text).lexically_relative(os::PathOf(root_text));
  if (!canonical || rel.empty() || *rel.begin() == "..") {
    folder.why = "it is not on drive C: (" + root_text + ")";
  } else {
    folder.ok = true;
    folder.dos = "C:";
    folder.host = root_text;
    for (const fs::path& comp : rel) {
      if (comp == ".") continue;
      const std::string name = os::TextOf(comp);
      folder.why = WhyNotADosComponent(folder.host, name, index);
      if (!folder.why.empty()) {
        folder.ok = false;
        break;
      }
      folder.dos += "\\" + name;
      os::AppendPart(folder.host, name);
    }
  }
  return index.KeepCheckedFolder(raw_parent, std::move(folder));
}

}  // namespace

std::string WhyPathIsAmbiguous(const std::string& root, const std::vector<std::string>& parts,
                               DirectoryIndex& index) {
  std::string host = root;
  for (const std::string& part : parts) {
    const DirectoryIndex::Names* names = index.Find(host, part);
    if (names == nullptr) return {};  // a folder that cannot be read: DOS finds nothing in it
    if (names->Count() > 1) return "\"" + part + "\" has a twin that differs only in case";
    const std::string why = WhyNotAShortNameOfAnother(host, part, index);
    if (!why.empty()) return why;
    os::AppendPart(host, names->Count() == 1 ? names->first.name : part);
  }
  return {};
}

DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path,
                      DirectoryIndex* index, std::string* host_out, bool* regular_out) {
  DroppedPath out{false, {}, host_path, {}};
  std::optional<DirectoryIndex> own;  // for a call without an index of the caller's
  DirectoryIndex& folders = index != nullptr ? *index : own.emplace();
  // A folder is not a file to convert, wherever it is; asked only of a path
  // that is refused or not known as a regular file.
  const auto folder_refused = [&out](const std::string& path) {
    os::FileInfo st;
    if (!os::Info(path, st) || st.kind != os::Kind::kFolder) return false;
    out.why = "it is a folder, not a file";
    return true;
  };
  std::string_view trimmed = os::WithoutTrailingSeparators(host_path);

  // The file's own name, and the folder it lies in as given: the folder's
  // answer is the same for every file of it. A name that is "." or ".."
  // makes the folder another one: then the whole path is the folder.
  const std::size_t slash = trimmed.rfind('/');
  std::string_view name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  std::string_view raw_parent = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
  // The folder without the separators after it: a folder that does not
  // exist keeps them through its canonical form.
  raw_parent = os::WithoutTrailingSeparators(raw_parent);
  std::string name_made, parent_made;  // what `name` and `raw_parent` then are
  if (name.empty() || name == "." || name == "..") {
    fs::path abs = os::PathOf(std::string(trimmed));
    if (abs.is_relative()) abs = os::PathOf(folders.WorkingDirectory()) / abs;
    abs = abs.lexically_normal();
    if (abs.has_relative_path() && !abs.filename().empty()) {
      name = name_made = os::TextOf(abs.filename());
      raw_parent = parent_made = os::TextOf(abs.parent_path());
    } else {
      if (folder_refused(host_path)) return out;
      std::string root_text;
      folders.Canonical(drive_dir, root_text);
      out.why = "it is not on drive C: (" + root_text + ")";
      return out;
    }
  }
  const FolderOnDrive& folder = CheckedFolder(folders, drive_dir, raw_parent);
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
    os::AppendPart(host += folder.host, name);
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

}  // namespace vorlanx
