// What the host folders of drive C: hold, each folder read once and kept.
//
// A drop of thousands of files in one folder looks each of them up by name,
// and reading the folder for every one of them would cost the square of
// their number: a folder's listing is read once into a flat table of names
// (platform/name_table.h), and the folder asked for last is remembered. A
// folder is read again when a name is not found in it and the folder has
// changed since it was read; the program's own changes make the index
// forget what they change, all in one place (DirectoryIndex::Forget).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/os.h"
#include "platform/name_table.h"

namespace vorlanx {

// A folder of dropped files, as given, checked once for all its files (the
// check is host/dropped_path.h's; its answer is kept with the listings it
// was made from).
struct FolderOnDrive {
  bool ok;           // it lies on drive C: and every part of it is a DOS name
  std::string dos;   // its DOS path ("C:\IN"), when ok
  std::string host;  // its canonical host path, when ok
  std::string why;   // why not, when !ok
};

class DirectoryIndex {
 public:
  DirectoryIndex() = default;
  ~DirectoryIndex();
  DirectoryIndex(const DirectoryIndex&) = delete;
  DirectoryIndex& operator=(const DirectoryIndex&) = delete;

  // A descriptor of the host folder `dir` that files can be opened from,
  // held until forgotten; -1 when it cannot be opened.
  int FolderDescriptor(std::string_view dir);
  // The entries of one folder whose names are the same upper-cased: as a
  // rule one, more only where names differ in case alone.
  struct Entry {
    std::string name;  // as the file system spells it
    bool regular;      // a regular file (not a link, folder or pipe)
  };
  // Held in one piece for the common case of one entry: a drop indexes
  // folders of thousands of files.
  struct Names {
    Entry first;              // the first in byte order of the names; "" when none
    std::vector<Entry> more;  // the others, in byte order

    std::size_t Count() const { return first.name.empty() ? 0 : 1 + more.size(); }
    // The entry of exactly that name, or nullptr.
    const Entry* Get(std::string_view name) const;
    // The names, in byte order.
    std::vector<std::string> All() const;
    // Adds an entry (or updates the one of its name); removes one.
    void Add(Entry entry);
    void Remove(const std::string& name);
  };

  // Names in `dir` equal to `name` ignoring case, in byte order; or the
  // indexed entries themselves (nullptr when `dir` cannot be
  // read).
  std::vector<std::string> Matches(const std::string& dir, const std::string& name);
  const Names* Find(std::string_view dir, std::string_view name);
  // An entry of `dir`, other than the one spelled `name`, that DOSBox could
  // show under the DOS name `name` as its short name (host/dos_path.h); ""
  // when none. An entry may be given one when it is no DOS name, has a
  // twin that differs only in case, or holds a "~" (the short name of
  // another may be its own name); which one gets `name` depends on the
  // order in which DOSBox reads the folder. Only a name with a "~" can be
  // a short name.
  std::string ShortNameOwner(std::string_view dir, std::string_view name);
  // True when the listing of `dir` shows `name` as a regular file (not a
  // link, not a folder, not a pipe); false when it does not know.
  bool KnownRegularFile(std::string_view dir, std::string_view name);

  // The kept answer of the check of a folder of dropped files as given
  // (`raw_parent`), or nullptr; and keeps one, which then holds until the
  // program changes the drive.
  const FolderOnDrive* CheckedFolder(std::string_view raw_parent);
  const FolderOnDrive& KeepCheckedFolder(std::string_view raw_parent, FolderOnDrive folder);
  // The canonical form of a host folder's path (links resolved), and
  // whether it could be made.
  bool Canonical(const std::string& dir, std::string& canonical);
  // The process's working directory, for relative host paths.
  const std::string& WorkingDirectory();

  // Notes that the program itself made or removed the entry at `path` (a
  // removed folder's listings go with it).
  void Added(const std::string& path);
  void Removed(const std::string& path);
  // While trusted, a name missing from a folder's listing is taken as
  // missing; otherwise the folder is read again if it changed since. A
  // drop trusts the listings it reads: nothing else changes the drive
  // while it lasts.
  void Trust(bool trusted) { trusted_ = trusted; }
  // Forgets everything it knows.
  void ForgetAll();
  // Changes whenever what the index tells may have changed: a folder read
  // or forgotten, an entry added or removed. An answer taken from the index
  // holds while this stays the same.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Listing {
    bool readable;             // the folder could be read
    os::Time changed;          // its mtime when read
    NameTable<Names> by_name;  // a name in any case -> its entries
  };
  Listing& Read(const std::string& dir);

  // How much a change of the drive makes the index forget, least first.
  enum class Forgetting {
    kAnswers,     // the checked folders (an entry was made: a twin may have appeared)
    kBelow,       // those, and the listings and descriptors of a path and the folders below
    kEverything,  // all it holds, the canonical paths and the working directory too
  };
  // The one place where what the index holds is forgotten; every answer
  // taken from it before is then out of date (see Generation()).
  void Forget(Forgetting what, const std::string& path = {});

  // Looks a key up as the string_view it is given as, without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Listing> listings_;       // by host folder
  std::unordered_map<std::string, std::string> canonical_;  // host folder -> canonical path
  using CheckedFolders = std::unordered_map<std::string, FolderOnDrive, Hash, std::equal_to<>>;
  CheckedFolders checked_folders_;                   // by folder as given
  std::unordered_map<std::string, int> folder_fds_;  // host folder -> open descriptor, or -1
  // The folder asked for last, and its listing, its answer or its
  // descriptor: a drop asks of the same folder for each of its files. Each
  // points into what Forget forgets, and goes with it.
  struct LastAsked {
    std::string dir;              // the host folder of `listing`
    Listing* listing;             // its listing, or nullptr
    std::string raw_parent;       // the folder as given of `folder`
    const FolderOnDrive* folder;  // its answer, or nullptr
    std::string fd_dir;           // the host folder of `fd`
    int fd;                       // its descriptor (see FolderDescriptor)
    bool fd_known;                // `fd` is fd_dir's
  };
  LastAsked last_{{}, nullptr, {}, nullptr, {}, -1, false};
  std::string working_dir_;       // "" until asked for
  bool trusted_ = false;          // misses are not checked again
  std::uint64_t generation_ = 0;  // see Generation()
};

// Names in the host directory `dir` that equal `name` ignoring case, in
// byte order; through `index` when one is given.
std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name,
                                           DirectoryIndex* index = nullptr);

}  // namespace vorlanx
