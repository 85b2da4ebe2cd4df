// DOS drive C: on the host's file system.
//
// Drive C: is one host directory. A DOS path resolves under it one component
// at a time, ignoring case, the way DOSBox's MOUNT does; a component that does
// not exist yet (a file or directory being created) takes the name as
// written. '/' separates components as '\' does, as DOS allows; only the
// host paths that the platform itself handed out (the configuration file's)
// are used as host paths.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/dos_path.h"
#include "platform/name_table.h"
#include "platform/platform.h"

namespace vorlanx {

// What the host folders hold, each folder read once and kept: a drop of
// thousands of files in one folder looks each of them up by name, and
// reading the folder for every one of them would cost the square of their
// number. A folder is read again when a name is not found in it and the
// folder has changed since it was read; the program's own changes make it
// forget the folder they change.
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

  // A folder of dropped files, as given (`raw_parent`, relative to the
  // working directory or absolute), checked once for all its files.
  struct FolderOnDrive {
    bool ok;           // it lies on drive C: and every part of it is a DOS name
    std::string dos;   // its DOS path ("C:\IN"), when ok
    std::string host;  // its canonical host path, when ok
    std::string why;   // why not, when !ok
  };
  const FolderOnDrive& Folder(const std::string& drive_dir, std::string_view raw_parent);
  // The canonical form of a host folder's path (links resolved), and
  // whether it could be made.
  bool Canonical(const std::string& dir, std::string& canonical);
  // The process's working directory, for relative host paths.
  const std::string& WorkingDirectory();
  // Notes that the program itself made or removed the entry at `path` (a
  // removed folder's listings go with it).
  void Added(const std::string& path);
  void Removed(const std::string& path);
  // True when the listing of `dir` shows `name` as a regular file (not a
  // link, not a folder, not a pipe); false when it does not know.
  bool KnownRegularFile(std::string_view dir, std::string_view name);

  // While trusted, a name missing from a folder's listing is taken as
  // missing; otherwise the folder is read again if it changed since. A
  // drop trusts the listings it reads: nothing else changes the drive
  // while it lasts.
  void Trust(bool trusted) { trusted_ = trusted; }
  // Forgets what it knows of `dir`, or of everything.
  void Forget(const std::string& dir);
  void ForgetAll();
  // Changes whenever what the index tells may have changed: a folder read
  // or forgotten, an entry added or removed. An answer taken from the index
  // holds while this stays the same.
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Listing {
    bool readable;             // the folder could be read
    struct timespec changed;   // its mtime when read
    NameTable<Names> by_name;  // a name in any case -> its entries
  };
  Listing& Read(const std::string& dir);

  std::unordered_map<std::string, Listing> listings_;       // by host folder
  std::unordered_map<std::string, std::string> canonical_;  // host folder -> canonical path
  std::unordered_map<std::string, FolderOnDrive> folders_on_drive_;  // by folder as given
  std::unordered_map<std::string, std::string> host_folders_;        // DOS folder -> host folder
  std::unordered_map<std::string, int> folder_fds_;  // host folder -> open descriptor, or -1
  // The folder asked for last, and its listing or its answer: a drop asks
  // of the same folder for each of its files. Held while the generation
  // stays the same.
  struct LastAsked {
    std::string dir;                   // the host folder of `listing`
    Listing* listing;                  // its listing, or nullptr
    std::string raw_parent;            // the folder as given of `folder`
    const FolderOnDrive* folder;       // its answer, or nullptr
    std::uint64_t listing_generation;  // the generation when `listing` was taken
    std::uint64_t folder_generation;   // the generation when `folder` was taken
    std::string fd_dir;                // the host folder of `fd`
    int fd;                            // its descriptor (see FolderDescriptor)
    std::uint64_t fd_generation;       // the generation when `fd` was taken
  };
  LastAsked last_{{}, nullptr, {}, nullptr, 0, 0, {}, -1, 0};
  std::string working_dir_;       // "" until asked for
  bool trusted_ = false;          // misses are not checked again
  std::uint64_t generation_ = 0;  // see Generation()
};

// Names in the host directory `dir` that equal `name` ignoring case, in
// byte order; through `index` when one is given.
std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name,
                                           DirectoryIndex* index = nullptr);

// The host path of a DOS path under `drive_dir`, resolved case-insensitively.
// `cwd` is the DOS current directory as components from the root, used for
// a path without a leading backslash. "" for a path on another drive.
std::string DosToHost(const std::string& drive_dir, const std::string& dos_path,
                      const std::vector<std::string>& cwd = {}, DirectoryIndex* index = nullptr);

// The DOS path of a host path (a dropped file), or why it cannot have one.
// A relative host path is taken against the process's working directory.
// `host_out`, when given, receives the file's canonical host path;
// `regular_out` whether its folder's listing shows it as a regular file.
DroppedPath HostToDos(const std::string& drive_dir, const std::string& host_path,
                      DirectoryIndex* index = nullptr, std::string* host_out = nullptr,
                      bool* regular_out = nullptr);

class HostFileSystem {
 public:
  explicit HostFileSystem(std::string drive_dir);

  const std::string& DriveDir() const { return drive_dir_; }
  // The DOS path of a dropped host path (HostToDos with this drive's index).
  DroppedPath DosPathOf(const std::string& host_path) const;
  // Forgets every folder listing: what the host holds may have changed.
  void ForgetListings() const { index_.ForgetAll(); }
  // See DirectoryIndex::Trust.
  void TrustListings(bool trusted) const { index_.Trust(trusted); }
  DirectoryIndex& Index() const { return index_; }
  // The host path of a DOS path (or of an allowed host path), "" when it
  // has none.
  std::string Resolve(const std::string& path) const;
  // Lets a host path, which the platform found or was given by the user,
  // be used as it is.
  void AllowHostPath(const std::string& host_path) { host_paths_.insert(host_path); }
  // The DOS current directory, e.g. "C:\" or "C:\QUIBTMP".
  std::string CurrentDirectory() const;

  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) const;
  bool RemoveDir(const std::string& path) const;
  bool RemoveFile(const std::string& path) const;
  std::string MakeWorkFolder(const std::string& path) const;
  bool IsSymbolicLink(const std::string& path) const;
  bool RemoveTree(const std::string& path) const;
  std::vector<DirEntry> ListDirectory(const std::string& path) const;
  bool Exists(const std::string& path) const;
  bool ChangeDir(const std::string& path);

 private:
  std::string drive_dir_;             // host directory of drive C:
  std::vector<std::string> cwd_;      // DOS current directory, components from the root
  std::set<std::string> host_paths_;  // host paths used as they are
  mutable DirectoryIndex index_;      // the folders of the drive, as read
  // The last dropped file that DosPathOf gave a DOS path: the drop opens it
  // next, and its host path need not be looked up again while the index
  // gives the same answers.
  struct LastDropped {
    std::string dos;           // its DOS path ("" when none)
    std::string host;          // its host path
    bool regular;              // its folder's listing shows a regular file
    std::uint64_t generation;  // the index's generation then
  };
  mutable LastDropped last_dropped_{{}, {}, false, 0};
  // Whether what is known of the last dropped file still holds.
  bool LastDroppedHolds() const {
    return !last_dropped_.dos.empty() && index_.Generation() == last_dropped_.generation;
  }
  // True when `path` is the last dropped file's DOS path, in any case, and
  // still names it: every part of that path was checked to have no twin
  // that differs only in case.
  bool IsLastDropped(const std::string& path) const;
  // Where the name begins when `path` is a plain name in the last dropped
  // file's folder (its new archive, say); npos otherwise.
  std::size_t NameBesideLastDropped(const std::string& path) const;
};

}  // namespace vorlanx
