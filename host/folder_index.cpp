/*
 * Answers which entries of a host folder bear a given name in any case, out of listings held in
 * memory. Lookups go through Find, which takes the folder asked for last, then the kept listings,
 * and only then has Read list the folder; Matches and ShortNameOwner build on it. The checked
 * folders, canonical paths and folder descriptors are kept in maps of their own, filled when first
 * needed. The pointers in last_ lead into these maps, so whatever erases from the maps must reset
 * them first, as Forget does.
 */
#include "host/folder_index.h"

#include <algorithm>
#include <filesystem>

#include "host/dos_path.h"
#include "platform/text.h"

namespace vorlanx {

namespace fs = std::filesystem;

const DirectoryIndex::Entry* DirectoryIndex::Names::Get(std::string_view name) const {
  // An empty first name marks a group without entries, so an empty `name` must not match it.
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
  // After a swap `entry` is the old first, smaller than all of `more`, and lands at its front.
  // With "A.txt" first and "a.txt" in `more`, adding "A.TXT" makes that the first and leaves
  // "A.txt", "a.txt" in `more`.
  const auto at = std::upper_bound(more.begin(), more.end(), entry.name,
                                   [](const std::string& n, const Entry& e) { return n < e.name; });
  more.insert(at, std::move(entry));
}

void DirectoryIndex::Names::Remove(const std::string& name) {
  if (!first.name.empty() && first.name == name) {
    if (more.empty()) {
      first = Entry{};
    } else {
      // The smallest of the others moves up, which keeps the byte order and keeps `first` filled
      // as long as the group has entries.
      first = std::move(more.front());
      more.erase(more.begin());
    }
    return;
  }
  std::erase_if(more, [&](const Entry& e) { return e.name == name; });
}

// Replaces the folder's listing inside its map element: a Listing pointer stays good through a
// second read, but Names pointers taken from the old listing do not. A folder that cannot be read
// is kept too, with `readable` false.
DirectoryIndex::Listing& DirectoryIndex::Read(const std::string& dir) {
  Listing listing{false, {}, {}};
  os::FileInfo st;
  // Taken before the folder is listed: a change made during the listing then leaves an older time
  // here, and a later miss reads the folder again.
  if (os::Info(dir, st)) listing.changed = st.changed;
  if (std::vector<os::Entry> listed; os::ListFolder(dir, listed)) {
    listing.readable = true;
    std::vector<Entry> entries;
    entries.reserve(listed.size());
    for (os::Entry& e : listed) {
      entries.push_back({std::move(e.name), e.kind == os::Kind::kRegular});
    }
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
        // The first byte ends up highest, so numbers compare as the names do; a short name is
        // filled up with zeros. "ab" gives 0x4142000000000000, below "abc" with
        // 0x4142430000000000.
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
    // "readme.txt" and "README.TXT" share the prefix "README.T" and are equal upper-cased, so
    // their own bytes decide and "README.TXT" comes first. The grouping below needs such twins
    // side by side.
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
      // Compared with the group's key, since the names of entries already grouped have been moved
      // away.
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

// The result points into the kept listing and holds until the folder is read again or forgotten. A
// readable folder without the name gives an empty Names, so that nullptr means only an unreadable
// folder.
const DirectoryIndex::Names* DirectoryIndex::Find(std::string_view dir, std::string_view name) {
  static const Names kNone{};
  Listing* listing = nullptr;
  bool was_read = true;  // the listing was there before this call
  if (last_.listing != nullptr && last_.dir == dir) {
    listing = last_.listing;
  } else {
    last_.dir = dir;
    auto it = listings_.find(last_.dir);
    was_read = it != listings_.end();
    listing = was_read ? &it->second : &Read(last_.dir);
    last_.listing = listing;
  }
  const Names* found = listing->by_name.Find(name);
  // Only a miss in an older listing is checked against the folder; a name that is found is taken
  // from the listing as it stands. A group emptied by Removed counts as a miss.
  if ((found == nullptr || found->Count() == 0) && was_read && !trusted_) {
    // Not there when the folder was read: read it again if it has changed
    // since (a name is looked for after it was made, by another program).
    os::FileInfo st;
    if (os::Info(last_.dir, st) && st.changed != listing->changed) {
      // last_.listing needs no update: Read fills the same map element again.
      listing = &Read(last_.dir);
      found = listing->by_name.Find(name);
    }
  }
  if (!listing->readable) return nullptr;
  return found == nullptr ? &kNone : found;
}

std::string DirectoryIndex::ShortNameOwner(std::string_view dir, std::string_view name) {
  if (name.find('~') == std::string_view::npos) return {};
  if (Find(dir, name) == nullptr) return {};  // a folder that cannot be read shows nothing
  // The call of Find above has left last_.listing at the listing of `dir`.
  const Listing& listing = *last_.listing;
  for (const std::string& key : listing.by_name.Keys()) {
    const Names& names = *listing.by_name.Find(key);
    for (const std::string& entry : names.All()) {
      // Only the exact spelling is passed over; a twin in another case is still tested.
      if (entry == name) continue;
      const bool may_be_shortened =
          names.Count() > 1 || NeedsDosBoxShortName(entry) || entry.find('~') != std::string::npos;
      if (may_be_shortened && DosBoxMayShortenTo(entry, name)) return entry;
    }
  }
  return {};
}

// Never reads a folder: one without a kept listing gives false.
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
    std::string c;
    // A failure is not kept, so the next call tries again, and `canonical` stays as it was.
    if (!os::CanonicalPath(dir, c)) return false;
    it = canonical_.emplace(dir, std::move(c)).first;
  }
  canonical = it->second;
  return true;
}

const std::string& DirectoryIndex::WorkingDirectory() {
  if (working_dir_.empty()) {
    std::error_code ec;
    // On an error the path is empty, and the next call asks again.
    working_dir_ = os::TextOf(fs::current_path(ec));
  }
  return working_dir_;
}

const FolderOnDrive* DirectoryIndex::CheckedFolder(std::string_view raw_parent) {
  if (last_.folder != nullptr && last_.raw_parent == raw_parent) return last_.folder;
  auto it = checked_folders_.find(raw_parent);
  if (it == checked_folders_.end()) return nullptr;
  last_.raw_parent = raw_parent;
  last_.folder = &it->second;
  return last_.folder;
}

const FolderOnDrive& DirectoryIndex::KeepCheckedFolder(std::string_view raw_parent,
                                                       FolderOnDrive folder) {
  // Elements of an unordered_map stay in place when others are added, so the reference and
  // last_.folder hold until Forget clears the map.
  FolderOnDrive& kept = checked_folders_[std::string(raw_parent)] = std::move(folder);
  last_.raw_parent = raw_parent;
  last_.folder = &kept;
  return kept;
}

void DirectoryIndex::Added(const std::string& path) {
  Forget(Forgetting::kAnswers);  // a twin may have appeared
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  // For "/A" the folder is "/" itself, not the empty text before the slash. A folder with no kept
  // listing needs no update, as its first lookup reads it.
  auto it = listings_.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == listings_.end()) return;
  // Made by the program itself: not known as a regular file, so that it is
  // checked when it is opened.
  std::string name = path.substr(slash + 1);
  Names& names = it->second.by_name[name];
  // An entry already listed under this spelling keeps its `regular` flag.
  if (names.Get(name) == nullptr) names.Add({std::move(name), false});
}

void DirectoryIndex::Removed(const std::string& path) {
  // The folder's own listing and descriptor, and those of the folders below it.
  Forget(Forgetting::kBelow, path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  auto it = listings_.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == listings_.end()) return;
  const std::string name = path.substr(slash + 1);
  // An emptied entry stands for the name's absence.
  if (Names* found = it->second.by_name.Find(name)) found->Remove(name);
}

int DirectoryIndex::FolderDescriptor(std::string_view dir) {
  if (last_.fd_known && last_.fd_dir == dir) return last_.fd;
  last_.fd_dir = dir;
  auto it = folder_fds_.find(last_.fd_dir);
  if (it == folder_fds_.end()) {
    // A failed open is kept as well and not tried again until forgotten. The index owns the
    // descriptor and closes it in Forget, so callers must not.
    it = folder_fds_.emplace(last_.fd_dir, os::OpenFolder(last_.fd_dir)).first;
  }
  last_.fd = it->second;
  last_.fd_known = true;
  return it->second;
}

DirectoryIndex::~DirectoryIndex() {
  ForgetAll();
}

void DirectoryIndex::ForgetAll() {
  Forget(Forgetting::kEverything);
}

void DirectoryIndex::Forget(Forgetting what, const std::string& path) {
  ++generation_;
  // What was asked last points into what is forgotten here.
  last_.listing = nullptr;
  last_.folder = nullptr;
  last_.fd_known = false;
  checked_folders_.clear();
  if (what == Forgetting::kAnswers) return;
  const auto gone = [&](const std::string& dir) {
    // The added "/" keeps folders apart that only begin alike: forgetting "/c/IN" takes
    // "/c/IN/SUB" with it but leaves "/c/INBOX".
    return what == Forgetting::kEverything || dir == path || dir.rfind(path + "/", 0) == 0;
  };
  for (auto it = folder_fds_.begin(); it != folder_fds_.end();) {
    if (gone(it->first)) {
      if (it->second >= 0) os::Close(it->second);
      it = folder_fds_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(listings_, [&](const auto& listing) { return gone(listing.first); });
  if (what != Forgetting::kEverything) return;
  canonical_.clear();
  working_dir_.clear();
}

// Without an index the folder is listed anew at each call, and one that cannot be read gives the
// same empty result as one without a match.
std::vector<std::string> NamesIgnoringCase(const std::string& dir, const std::string& name,
                                           DirectoryIndex* index) {
  if (index != nullptr) return index->Matches(dir, name);
  std::vector<std::string> found;
  std::vector<os::Entry> listed;
  if (!os::ListFolder(dir, listed)) return found;
  for (os::Entry& e : listed) {
    if (SameIgnoringCase(e.name, name)) found.push_back(std::move(e.name));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vorlanx
