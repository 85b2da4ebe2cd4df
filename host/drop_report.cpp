#include "host/drop_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/work_folders.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

std::vector<std::string> Names(HostFileSystem& fs, const std::string& folder) {
  std::vector<std::string> names;
  for (const DirEntry& e : fs.ListDirectory(folder)) {
    if (!e.directory) names.push_back(UpperCase(e.name));
  }
  return names;
}

// The last component of a DOS path.
std::string NameOf(const std::string& dos) {
  const std::size_t sep = dos.find_last_of("\\:");
  return sep == std::string::npos ? dos : dos.substr(sep + 1);
}

// True when `moved` is the name MOVE gives `name` in a folder: the name
// itself, or BASE~N.EXT with BASE cut short to make room for "~N".
bool MovedName(const std::string& moved, const std::string& name) {
  if (moved == name) return true;
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (moved.size() <= ext.size() || moved.compare(moved.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  const std::string moved_base = moved.substr(0, moved.size() - ext.size());
  const std::size_t tilde = moved_base.rfind('~');
  if (tilde == std::string::npos || tilde + 1 == moved_base.size()) return false;
  const bool digits = std::all_of(moved_base.begin() + static_cast<long>(tilde) + 1,
                                  moved_base.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits && base.compare(0, tilde, moved_base, 0, tilde) == 0 && tilde <= base.size();
}

// Takes the first name of `now` that was not in `before` and that MOVE
// gives the original; "" when there is none. A name taken is not given to
// another archive.
std::string TakeMoved(std::vector<std::string>& now, const std::vector<std::string>& before,
                      const std::string& name) {
  for (auto it = now.begin(); it != now.end(); ++it) {
    if (std::find(before.begin(), before.end(), *it) != before.end()) continue;
    if (!MovedName(*it, name)) continue;
    const std::string found = *it;
    now.erase(it);
    return found;
  }
  return {};
}

bool Stat(HostFileSystem& fs, const std::string& dos, struct stat& st) {
  const std::string host = fs.Resolve(dos);
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

DriveBefore LookBeforeTheBatch(HostFileSystem& fs, const std::vector<FileDecision>& archives) {
  fs.ForgetListings();
  DriveBefore before;
  for (const FileDecision& d : archives) {
    ArchiveBefore a;
    a.archive = d;
    struct stat st {};
    if (Stat(fs, d.path, st)) {
      a.present = true;
      a.device = st.st_dev;
      a.inode = st.st_ino;
      a.size = st.st_size;
      a.changed = st.st_mtim;
    }
    before.archives.push_back(a);
  }
  before.in_error = Names(fs, kErrorFolder);
  before.in_virus = Names(fs, kVirusFolder);
  return before;
}

std::vector<ArchiveResult> ReadEndResult(HostFileSystem& fs, const DriveBefore& before,
                                         bool originals_deleted) {
  fs.ForgetListings();
  std::vector<std::string> in_error = Names(fs, kErrorFolder);
  std::vector<std::string> in_virus = Names(fs, kVirusFolder);
  std::vector<ArchiveResult> results;
  for (const ArchiveBefore& a : before.archives) {
    const FileDecision& d = a.archive;
    ArchiveResult r{ArchiveEnd::kGone, d.path, {}};
    const std::string name = UpperCase(NameOf(d.path));
    const std::string holding = FoldersOfArchive(d.archive).holding;
    std::vector<DirEntry> held = fs.ListDirectory(holding);
    struct stat st {};
    const bool in_place = Stat(fs, d.path, st);
    const bool same = in_place && a.present && st.st_dev == a.device && st.st_ino == a.inode &&
                      st.st_size == a.size && st.st_mtim.tv_sec == a.changed.tv_sec &&
                      st.st_mtim.tv_nsec == a.changed.tv_nsec;
    const bool made = Stat(fs, d.new_archive, st);
    std::string moved;
    if (!held.empty()) {
      r = {ArchiveEnd::kHeld, d.path, "C:" + holding + "\\" + held.front().name};
    } else if (same && !(made && !originals_deleted)) {
      r.end = ArchiveEnd::kUntouched;
    } else if (!same && !(moved = TakeMoved(in_error, before.in_error, name)).empty()) {
      r = {ArchiveEnd::kError, d.path, std::string("C:") + kErrorFolder + "\\" + moved};
    } else if (!same && !(moved = TakeMoved(in_virus, before.in_virus, name)).empty()) {
      r = {ArchiveEnd::kVirus, d.path, std::string("C:") + kVirusFolder + "\\" + moved};
    } else if (made) {
      r = {ArchiveEnd::kConverted, d.path, d.new_archive};
    }
    results.push_back(r);
  }
  return results;
}

std::string EndResultLine(const ArchiveResult& r) {
  switch (r.end) {
    case ArchiveEnd::kConverted:
      return "converted " + r.original + " -> " + r.where;
    case ArchiveEnd::kError:
      return "moved-to-error " + r.original + " -> " + r.where;
    case ArchiveEnd::kVirus:
      return "moved-to-virus " + r.original + " -> " + r.where;
    case ArchiveEnd::kHeld:
      return "held " + r.original + " -> " + r.where;
    case ArchiveEnd::kUntouched:
      return "untouched " + r.original;
    case ArchiveEnd::kGone:
      return "gone " + r.original;
  }
  return {};
}

std::string EndResultSummary(const std::vector<ArchiveResult>& results) {
  const auto count = [&](ArchiveEnd end) {
    return std::to_string(std::count_if(results.begin(), results.end(),
                                        [end](const ArchiveResult& r) { return r.end == end; }));
  };
  std::string line = count(ArchiveEnd::kConverted) + " converted, " + count(ArchiveEnd::kError) +
                     " moved to ERROR, " + count(ArchiveEnd::kVirus) + " moved to VIRUS, " +
                     count(ArchiveEnd::kHeld) + " held, " + count(ArchiveEnd::kUntouched) +
                     " untouched";
  const std::string gone = count(ArchiveEnd::kGone);
  if (gone != "0") line += ", " + gone + " gone";
  return line;
}

unsigned ArchiveInProgress(HostFileSystem& fs) {
  fs.ForgetListings();
  unsigned at = 0;
  for (const DirEntry& e : fs.ListDirectory(kExtractionRoot)) {
    if (!e.directory || e.name.empty() || e.name.size() > 8) continue;
    if (!std::all_of(e.name.begin(), e.name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    at = std::max(at, static_cast<unsigned>(std::stoul(e.name)));
  }
  return at;
}

std::string ProgressMark(HostFileSystem& fs, const std::vector<FileDecision>& archives) {
  const unsigned at = ArchiveInProgress(fs);
  std::string mark = std::to_string(at);
  // A stat's size and change time, in the mark.
  const auto note = [&mark](const std::string& name, const struct stat& st) {
    mark += '|' + name + ' ' + std::to_string(st.st_size) + ' ' +
            std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
  };
  if (at == 0) return mark;
  // Enough entries to see an extractor at work; a folder of thousands of
  // files still changes in its first ones while it fills.
  constexpr std::size_t kMostEntries = 4096;
  const ArchiveFolders folders = FoldersOfArchive(at);
  for (const std::string& folder : {folders.extraction, folders.holding}) {
    const std::string host = fs.Resolve(folder);
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_directory(host, ec)) continue;
    std::size_t entries = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(
             host, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && entries < kMostEntries;
         it.increment(ec), ++entries) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0) note(it->path().string(), st);
    }
  }
  if (at <= archives.size()) {
    const std::string host = fs.Resolve(archives[at - 1].new_archive);
    struct stat st {};
    if (!host.empty() && ::lstat(host.c_str(), &st) == 0) note(host, st);
  }
  return mark;
}

std::string ProgressLine(unsigned at, const std::vector<FileDecision>& archives, long seconds) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%ld:%02ld", seconds / 60, seconds % 60);
  if (at == 0) return std::string("DOSBox is starting the batch  ") + elapsed;
  std::string line = "archive " + std::to_string(at) + " of " + std::to_string(archives.size());
  if (at <= archives.size()) line += " " + archives[at - 1].path;
  return line + "  " + elapsed;
}

}  // namespace vorlanx
