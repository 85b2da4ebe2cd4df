#include "host/drop_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "core/work_folders.h"
#include "host/os.h"
#include "platform/text.h"

namespace vorlanx {

namespace {

// The last component of a DOS path.
std::string NameOf(const std::string& dos) {
  const std::size_t sep = dos.find_last_of("\\:");
  return sep == std::string::npos ? dos : dos.substr(sep + 1);
}

// A file as the host knows it, whatever its name: MOVE renames, and a
// moved file keeps its device and inode.
using Identity = std::pair<std::uint64_t, std::uint64_t>;

// The regular files of a folder by their identity, each with its name.
std::map<Identity, std::string> FilesByIdentity(HostFileSystem& fs, const std::string& folder) {
  std::map<Identity, std::string> files;
  const std::string host = fs.Resolve(folder);
  for (const DirEntry& e : fs.ListDirectory(folder)) {
    os::FileInfo st;
    if (!e.directory && os::LinkInfo(host + "/" + e.name, st) && st.kind == os::Kind::kRegular) {
      files[{st.device, st.inode}] = UpperCase(e.name);
    }
  }
  return files;
}

// Takes the file of `files` that the archive's original was before the
// batch; "" when none is (or the original was not there to be known).
std::string TakeMoved(std::map<Identity, std::string>& files, const ArchiveBefore& a) {
  if (!a.present) return {};
  const auto it = files.find({a.device, a.inode});
  if (it == files.end()) return {};
  std::string name = std::move(it->second);
  files.erase(it);
  return name;
}

bool Stat(HostFileSystem& fs, const std::string& dos, os::FileInfo& st) {
  const std::string host = fs.Resolve(dos);
  return !host.empty() && os::Info(host, st) && st.kind == os::Kind::kRegular;
}

}  // namespace

DriveBefore LookBeforeTheBatch(HostFileSystem& fs, const std::vector<FileDecision>& archives) {
  fs.ForgetListings();
  DriveBefore before;
  for (const FileDecision& d : archives) {
    ArchiveBefore a;
    a.archive = d;
    os::FileInfo st;
    if (Stat(fs, d.path, st)) {
      a.present = true;
      a.device = st.device;
      a.inode = st.inode;
      a.size = st.size;
      a.changed = st.changed;
    }
    before.archives.push_back(a);
  }
  return before;
}

namespace {

// The first line of the check tool's report of archive n, without its line
// break; "" when there is none.
std::string CheckReport(HostFileSystem& fs, unsigned n) {
  const std::string host = fs.Resolve(FoldersOfArchive(n).report);
  if (host.empty()) return {};
  std::ifstream in(os::PathOf(host), std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// What the check says of an archive that ended as `r`; see ArchiveResult.
std::string CheckOf(HostFileSystem& fs, const ArchiveResult& r, unsigned n, bool checked) {
  if (r.end == ArchiveEnd::kConverted) {
    if (!checked) return "not verified";
    const std::string report = CheckReport(fs, n);
    return report.starts_with("verified") ? report : std::string("not verified");
  }
  if (r.end != ArchiveEnd::kError || !checked) return {};
  // A report of a check that passed (the members all there) tells no reason.
  const std::string report = CheckReport(fs, n);
  return (report.starts_with("verified") || report.starts_with("all ")) ? std::string() : report;
}

}  // namespace

std::vector<ArchiveResult> ReadEndResult(HostFileSystem& fs, const DriveBefore& before,
                                         bool originals_deleted, bool verified) {
  const bool checked = verified && originals_deleted;
  fs.ForgetListings();
  // A failed original is in ERROR, or still in its group of ERROR when its
  // name was taken in ERROR itself.
  std::map<Identity, std::string> in_error = FilesByIdentity(fs, kErrorFolder);
  for (const DirEntry& e : fs.ListDirectory(kErrorFolder)) {
    if (!e.directory || !IsFolderNumber(e.name)) continue;
    for (auto& [identity, name] : FilesByIdentity(fs, std::string(kErrorFolder) + "\\" + e.name)) {
      in_error.emplace(identity, e.name + "\\" + name);
    }
  }
  std::map<Identity, std::string> in_virus = FilesByIdentity(fs, kVirusFolder);
  std::vector<ArchiveResult> results;
  for (const ArchiveBefore& a : before.archives) {
    const FileDecision& d = a.archive;
    ArchiveResult r{ArchiveEnd::kGone, d.path, {}, {}};
    const std::string name = UpperCase(NameOf(d.path));
    // Its holding folder holds its original under the original's own name
    // (and, when it was known, as the same file); anything else there is
    // no original.
    const std::string holding = FoldersOfArchive(d.archive).holding;
    const std::string holding_host = fs.Resolve(holding);
    std::string held;
    for (const DirEntry& e : fs.ListDirectory(holding)) {
      os::FileInfo st;
      const bool original = held.empty() && !e.directory && UpperCase(e.name) == name &&
                            os::LinkInfo(holding_host + "/" + e.name, st) &&
                            st.kind == os::Kind::kRegular &&
                            (!a.present || (st.device == a.device && st.inode == a.inode));
      if (original) {
        held = "C:" + holding + "\\" + e.name;
      } else {
        r.others.push_back("C:" + holding + "\\" + e.name);
      }
    }
    os::FileInfo st;
    const bool in_place = Stat(fs, d.path, st);
    const bool same = in_place && a.present && st.device == a.device && st.inode == a.inode &&
                      st.size == a.size && st.changed == a.changed;
    const bool made = Stat(fs, d.new_archive, st);
    std::string moved;
    if (!held.empty()) {
      r.end = ArchiveEnd::kHeld;
      r.where = held;
    } else if (same && !(made && !originals_deleted)) {
      r.end = ArchiveEnd::kUntouched;
    } else if (!same && !(moved = TakeMoved(in_error, a)).empty()) {
      r.end = ArchiveEnd::kError;
      r.where = std::string("C:") + kErrorFolder + "\\" + moved;
    } else if (!same && !(moved = TakeMoved(in_virus, a)).empty()) {
      r.end = ArchiveEnd::kVirus;
      r.where = std::string("C:") + kVirusFolder + "\\" + moved;
    } else if (made) {
      r.end = ArchiveEnd::kConverted;
      r.where = d.new_archive;
    }
    r.check = CheckOf(fs, r, d.archive, checked);
    results.push_back(r);
  }
  return results;
}

std::size_t DateVerifiedArchives(HostFileSystem& fs, const DriveBefore& before,
                                 const std::vector<ArchiveResult>& results) {
  std::size_t dated = 0;
  // The results are in the order of the archives before the batch.
  for (std::size_t i = 0; i < results.size() && i < before.archives.size(); ++i) {
    const ArchiveResult& r = results[i];
    const ArchiveBefore& a = before.archives[i];
    if (r.end != ArchiveEnd::kConverted || !r.check.starts_with("verified") || !a.present) {
      continue;
    }
    const std::string host = fs.Resolve(r.where);
    os::FileInfo st;
    if (host.empty() || !os::LinkInfo(host, st) || st.kind != os::Kind::kRegular) continue;
    if (os::SetChanged(host, a.changed)) ++dated;
  }
  return dated;
}

namespace {

// The archive's own line, without what else its holding folder holds.
std::string EndLine(const ArchiveResult& r) {
  switch (r.end) {
    case ArchiveEnd::kConverted:
      return "converted " + r.original + " -> " + r.where +
             (r.check.empty() ? std::string() : " (" + r.check + ")");
    case ArchiveEnd::kError:
      return "moved-to-error " + r.original + " -> " + r.where +
             (r.check.empty() ? std::string() : ": " + r.check);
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

}  // namespace

std::string EndResultLine(const ArchiveResult& r) {
  std::string line = EndLine(r);
  if (r.others.empty()) return line;
  line += "; not an original, left in its holding folder: ";
  for (std::size_t i = 0; i < r.others.size(); ++i) line += (i ? ", " : "") + r.others[i];
  return line;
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

unsigned ArchiveInProgress(HostFileSystem& fs, const std::vector<FileDecision>& archives) {
  fs.ForgetListings();
  const std::string root = fs.Resolve(kExtractionRoot);
  unsigned at = 0;
  for (const DirEntry& e : fs.ListDirectory(kExtractionRoot)) {
    if (!e.directory || e.name.empty() || e.name.size() > 8) continue;
    if (!std::all_of(e.name.begin(), e.name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // Only a folder the batch makes counts, under the name it makes it by: a
    // folder the numbering passed over (one the tidy-up could not remove)
    // stays there however far the batch gets, and would hide its progress.
    const unsigned n = static_cast<unsigned>(std::stoul(e.name));
    if (e.name != std::to_string(n) ||
        std::none_of(archives.begin(), archives.end(),
                     [n](const FileDecision& d) { return d.archive == n; })) {
      continue;
    }
    os::FileInfo st;
    if (root.empty() || !os::LinkInfo(root + "/" + e.name, st) || st.kind != os::Kind::kFolder)
      continue;  // a link is no folder the batch made
    at = std::max(at, n);
  }
  return at;
}

std::string ProgressMark(HostFileSystem& fs, const std::vector<FileDecision>& archives) {
  const unsigned at = ArchiveInProgress(fs, archives);
  std::string mark = std::to_string(at);
  // A stat's size and change time, in the mark.
  const auto note = [&mark](const std::string& name, const os::FileInfo& st) {
    mark += '|' + name + ' ' + std::to_string(st.size) + ' ' + std::to_string(st.changed.seconds) +
            '.' + std::to_string(st.changed.nanoseconds);
  };
  if (at == 0) return mark;
  // Enough entries to see an extractor at work; a folder of thousands of
  // files still changes in its first ones while it fills.
  constexpr std::size_t kMostEntries = 4096;
  const ArchiveFolders folders = FoldersOfArchive(at);
  // The read-back folder too: the new archive's extraction for its check
  // writes there.
  for (const std::string& folder : {folders.extraction, folders.holding, folders.readback}) {
    const std::string host = fs.Resolve(folder);
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_directory(os::PathOf(host), ec)) continue;
    std::size_t entries = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(
             os::PathOf(host), std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && entries < kMostEntries;
         it.increment(ec), ++entries) {
      const std::string path = os::TextOf(it->path());
      os::FileInfo st;
      if (os::LinkInfo(path, st)) note(path, st);
    }
  }
  // The archive is known by its folders' number, which passes over names
  // in the way, not by its place in the batch.
  const auto it = std::find_if(archives.begin(), archives.end(),
                               [at](const FileDecision& d) { return d.archive == at; });
  if (it != archives.end()) {
    const std::string host = fs.Resolve(it->new_archive);
    os::FileInfo st;
    if (!host.empty() && os::LinkInfo(host, st)) note(host, st);
  }
  return mark;
}

std::string ProgressLine(unsigned at, const std::vector<FileDecision>& archives, long seconds) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%ld:%02ld", seconds / 60, seconds % 60);
  if (at == 0) return std::string("DOSBox is starting the batch  ") + elapsed;
  // The folders' numbers pass over names in the way: the archive is known
  // by its number, its place in the batch told.
  const auto it = std::find_if(archives.begin(), archives.end(),
                               [at](const FileDecision& d) { return d.archive == at; });
  const std::size_t place =
      it != archives.end() ? static_cast<std::size_t>(it - archives.begin()) + 1 : at;
  std::string line = "archive " + std::to_string(place) + " of " + std::to_string(archives.size());
  if (it != archives.end()) line += " " + it->path;
  return line + "  " + elapsed;
}

}  // namespace vorlanx
