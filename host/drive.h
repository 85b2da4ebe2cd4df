// DOS drive C: on the host's file system.
//
// Drive C: is one host directory. A DOS path resolves under it one component
// at a time, ignoring case, the way DOSBox's MOUNT does; a component that does
// not exist yet (a file or directory being created) takes the name as
// written. '/' separates components as '\' does, as DOS allows; only the
// host paths that the platform itself handed out (the configuration file's)
// are used as host paths. What the drive's folders hold is looked up in its
// index (host/folder_index.h), which every change the drive makes is told of.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/folder_index.h"
#include "platform/platform.h"

namespace vorlanx {

// The host path of a DOS path under `drive_dir`, resolved case-insensitively.
// `cwd` is the DOS current directory as components from the root, used for
// a path without a leading backslash. "" for a path on another drive.
std::string DosToHost(const std::string& drive_dir, const std::string& dos_path,
                      const std::vector<std::string>& cwd = {}, DirectoryIndex* index = nullptr);

class HostFileSystem {
 public:
  explicit HostFileSystem(std::string drive_dir);

  const std::string& DriveDir() const { return drive_dir_; }
  // The DOS path of a dropped host path (HostToDos with this drive's index).
  DroppedPath DosPathOf(const std::string& host_path);
  // Forgets every folder listing: what the host holds may have changed.
  void ForgetListings() { index_.ForgetAll(); }
  // See DirectoryIndex::Trust.
  void TrustListings(bool trusted) { index_.Trust(trusted); }
  DirectoryIndex& Index() { return index_; }
  // The host path of a DOS path (or of an allowed host path), "" when it
  // has none.
  std::string Resolve(const std::string& path);
  // Lets a host path, which the platform found or was given by the user,
  // be used as it is.
  void AllowHostPath(const std::string& host_path) { host_paths_.insert(host_path); }
  // The DOS current directory, e.g. "C:\" or "C:\QUIBTMP".
  std::string CurrentDirectory() const;

  // `before_in_place`: see OpenForWriting (host/host_file.h).
  std::unique_ptr<File> Open(const std::string& path, const std::string& mode,
                             const std::function<bool(int)>& before_in_place = {});
  bool RemoveDir(const std::string& path);
  bool RemoveFile(const std::string& path);
  bool MoveWithoutReplacing(const std::string& from, const std::string& to);
  std::string MakeWorkFolder(const std::string& path);
  bool IsSymbolicLink(const std::string& path);
  bool RemoveTree(const std::string& path);
  std::vector<DirEntry> ListDirectory(const std::string& path);
  bool Exists(const std::string& path);
  // See Platform::WhyPathIsAmbiguous.
  std::string WhyPathIsAmbiguous(const std::string& path);
  bool ChangeDir(const std::string& path);

 private:
  std::string drive_dir_;             // host directory of drive C:
  std::string canonical_drive_;       // its canonical path, "" until asked for
  std::vector<std::string> cwd_;      // DOS current directory, components from the root
  std::set<std::string> host_paths_;  // host paths used as they are
  DirectoryIndex index_;              // the folders of the drive, as read
  // The last dropped file that DosPathOf gave a DOS path: the drop opens it
  // next, and its host path need not be looked up again while the index
  // gives the same answers.
  struct LastDropped {
    std::string dos;           // its DOS path ("" when none)
    std::string host;          // its host path
    bool regular;              // its folder's listing shows a regular file
    std::uint64_t generation;  // the index's generation then
  };
  LastDropped last_dropped_{{}, {}, false, 0};
  // Whether what is known of the last dropped file still holds.
  bool LastDroppedHolds() const {
    return !last_dropped_.dos.empty() && index_.Generation() == last_dropped_.generation;
  }
  // True when the entry `host` (of a DOS path) lies in drive C: once the
  // links of its folders are followed: nothing is written, made or removed
  // through a folder that leads out of the drive.
  bool InsideDrive(const std::string& host);
  // True when `path` is the last dropped file's DOS path, in any case, and
  // still names it: every part of that path was checked to have no twin
  // that differs only in case.
  bool IsLastDropped(const std::string& path) const;
  // Where the name begins when `path` is a plain name in the last dropped
  // file's folder (its new archive, say); npos otherwise.
  std::size_t NameBesideLastDropped(const std::string& path) const;
};

}  // namespace vorlanx
