// The work folders in the root of drive C::
//
//   \QUIBTMP            where the batch works
//   \QUIBTMP\<n>        archive n of a batch is extracted here and packed from
//   \VORLANX            the program's own folder
//   \VORLANX\<n>        archive n's original is held here while its new one
//                       is made; deleted once the new one exists
//   \VORLANX\ERROR      originals whose extraction or repacking failed
//   \VORLANX\VIRUS      originals in which the scanner found something
//   \VORLANX\CHECK      the check tool's files of each archive, in a folder
//                       <n / 100> of a hundred archives each: <n>.MEM what
//                       the original says it holds (written with the batch),
//                       <n>.LST the work folder's list, <n>.REP the report,
//                       which the end report reads
//   \QUIBTMP\<n>R       the new archive of archive n extracted for its check
//
// A file left in a \VORLANX\<n> means a batch was stopped between holding
// an original and finishing its new archive: it is the only copy of that
// original, and nothing here ever removes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vorlanx {

// The work folders' names, spelled here only.
inline constexpr char kExtractionRoot[] = "\\QUIBTMP";      // where the batch works
inline constexpr char kHoldingRoot[] = "\\VORLANX";         // the program's own folder
inline constexpr char kErrorFolder[] = "\\VORLANX\\ERROR";  // failed originals
inline constexpr char kVirusFolder[] = "\\VORLANX\\VIRUS";  // originals with a find
inline constexpr char kCheckFolder[] = "\\VORLANX\\CHECK";  // the check tool's files

// Each archive's lines run on a drive of its own, whose root is its folder
// \QUIBTMP\<n>: what its extractor writes through "..\" or "\" stays in
// that folder. DOSBox's MOUNT takes the folder by its host path, relative
// to the host folder of \QUIBTMP, in which DOSBox is started. While that
// drive is the current one, every other path of the batch names drive C:.
inline constexpr char kExtractionDrive[] = "W:";          // the drive of the archive in hand
inline constexpr char kWorkDrive[] = "C:";                // the drive of the work folders
inline constexpr char kMountProgram[] = "Z:\\MOUNT.COM";  // DOSBox's own MOUNT
// The switch of the project's MOVE that only tests that a file is there
// (exit code 0) by looking up its one name, where IF EXIST has DOSBox list
// its whole folder.
inline constexpr char kExistsSwitch[] = "/E";

// The line that begins each archive's lines in the batch, followed by its
// folders' number and its path: the host cuts the batch into small files
// of a block of archives each at these lines, so that a GOTO reads no more
// than its block's lines.
inline constexpr char kArchiveMarker[] = "@REM ARCHIVE ";

// The empty file that strips an archive's comment: the archivers read the
// comment from it.
inline constexpr char kEmptyCommentFile[] = "\\VORLANX\\NOCOMENT.TXT";

// The folders and the file above lie in the program's own folder, which
// the tidy-up removes last.
constexpr bool InHoldingRoot(std::string_view path) {
  const std::string_view root = kHoldingRoot;
  return path.size() > root.size() + 1 && path.starts_with(root) && path[root.size()] == '\\';
}
static_assert(InHoldingRoot(kErrorFolder) && InHoldingRoot(kVirusFolder) &&
              InHoldingRoot(kCheckFolder) && InHoldingRoot(kEmptyCommentFile));

// The work folders every batch needs, made by the program before it writes
// the batch: the outer ones first.
inline constexpr const char* kBatchWorkFolders[] = {kHoldingRoot, kErrorFolder, kVirusFolder,
                                                    kExtractionRoot};

// The archives of a batch share folders in groups of this many (by their
// numbers' hundreds): a folder DOSBox moves files into or looks a file up
// in stays small however long the batch is. DOSBox forgets what it read of
// a folder whenever a file is renamed into it, and reads it whole again at
// the next look-up, so that one folder taking every failed original would
// cost in proportion to all the failures before.
inline constexpr unsigned kArchivesPerGroup = 100;

// The folders of archive n (1, 2, ...): where it is extracted, where its
// original is held, and the label that ends its lines.
struct ArchiveFolders {
  std::string extraction;  // "\QUIBTMP\<n>"
  std::string holding;     // "\VORLANX\<n>"
  std::string label;       // "V<n>"
  std::string failed;      // "F<n>": the label of a failed creation or check
  std::string readback;    // "\QUIBTMP\<n>R": the new archive extracted for its check
  // "\VORLANX\ERROR\<n / 100>": where the batch moves a failed original
  // and its partial new archive; the program moves them up into
  // \VORLANX\ERROR once the batch has ended (GatherFailedOriginals).
  std::string error_group;
  std::string check_group;  // "\VORLANX\CHECK\<n / 100>": the folder of the three below
  std::string members;      // "\VORLANX\CHECK\<n / 100>\<n>.MEM"
  std::string list;         // "\VORLANX\CHECK\<n>.LST"
  std::string report;       // "\VORLANX\CHECK\<n>.REP"
};
ArchiveFolders FoldersOfArchive(unsigned n);

// True for the name of a numbered work folder: decimal digits only.
bool IsFolderNumber(const std::string& name);

// True when a DOS path lies in \QUIBTMP or \VORLANX, or is one of them.
bool InWorkFolder(const std::string& dos_path);

// A file in a holding folder \VORLANX\<n>, and what the batch that
// stopped tells of it: its line "MOVE <original> \VORLANX\<n>" names the
// one original it held there, known by its name.
struct HeldFile {
  std::string path;      // its DOS path ("C:\VORLANX\2\DEMO.ZIP")
  std::string original;  // the batch held it there, taken from this DOS path; "" when not
  bool other;            // the batch held another name there: this is no original
};

// The files in the \VORLANX\<n> folders, in order. A file of a folder the
// batch names no original of (the batch is gone, or not the one that
// stopped) is neither known nor other: it may be an original.
std::vector<HeldFile> HeldOriginals(Platform& platform);

// The text that names held originals (each only copy with where it came
// from) and the other files of the holding folders, and says what to do
// with them.
std::string HeldOriginalsNote(const std::vector<HeldFile>& held);

// Removes every \QUIBTMP\<n> with all it holds: what the batch extracted
// from archives whose originals are safe (converted, in ERROR or VIRUS, or
// in place); infected files go with them.
void RemoveExtractionFolders(Platform& platform);

// The first name for `name` that nothing in `folder` answers to, as MOVE
// picks it: NAME.EXT itself, then BASE~1.EXT, BASE~2.EXT, ..., BASE cut so
// that it and "~N" stay 8 characters (a BASE that ends in MOVE's "~N"
// without it), never a name of digits alone (a group's); "" when every
// one is taken.
std::string FreeNameIn(Platform& platform, const std::string& folder, const std::string& name);

// Moves the files a batch left in the groups of \VORLANX\ERROR up into the
// folder itself, each under the first free name for it there (FreeNameIn):
// no file is replaced, and one that cannot be moved stays in its group.
// The groups it empties go. Only while no batch runs.
void GatherFailedOriginals(Platform& platform);

// Removes the empty comment file and the work directories that are empty:
// every \VORLANX\<n> and group of \VORLANX\ERROR, then \QUIBTMP,
// \VORLANX\ERROR, \VORLANX\VIRUS and \VORLANX. Any failure is ignored.
void RemoveEmptyWorkDirectories(Platform& platform);

}  // namespace vorlanx
