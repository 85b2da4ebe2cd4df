// The preflight: before the batch is started, every program a line of it
// names must be found as DOS would find it. A program that DOS cannot find
// sets no exit code, so the delete line after it would destroy an archive
// that nothing extracted. Pure functions: files are looked at only through
// the `exists` callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/dos_path.h"
#include "platform/name_table.h"

namespace vorlanx {

// The drive the DOS tools directory is mounted as.
inline constexpr char kToolsDrive = 'Y';
// The drive DOSBox mounts a read-only copy of the batch on, as a CD-ROM:
// the batch that runs is one no DOS program can write.
inline constexpr char kBatchDrive = 'X';
// DOSBox's own drive, which holds its programs (MOUNT.COM among them).
inline constexpr char kDosboxDrive = 'Z';

// True for a program of DOSBox's own drive that a batch may run, named by
// its full path ("Z:\MOUNT.COM", any case).
bool IsDosboxProgram(const std::string& dos_path);

// What stands at an absolute DOS path such as "C:\ARC\PKZIP.EXE" or
// "Y:\MOVE.COM" (names matched ignoring case).
struct DosFile {
  bool exists;             // a regular file is there
  std::string unrunnable;  // why DOS cannot run it; "" when it can (or nothing is there)
};
using DosFileProbe = std::function<DosFile(const std::string& dos_path)>;

// The bytes of a program file that WhyNotRunnable looks at: the formatted
// part of an .EXE header.
inline constexpr std::size_t kExeHeaderSize = 28;

// Why DOS cannot run a program file named `name` (its extension decides)
// whose size is `size` and whose first bytes are `head` (up to
// kExeHeaderSize of them, fewer only when the file is shorter); "" when it
// can. A file that begins with MZ or ZM is loaded as an .EXE whatever its
// extension, and its header must describe a program that lies within the
// file (DOSBox runs a shorter file as a .COM, and an empty load image as
// whatever memory holds: either spins for ever). Any other .COM must hold
// 1 to 65,280 bytes; any other .EXE cannot run.
std::string WhyNotRunnable(const std::string& name, std::uint64_t size, const std::string& head);

// A program as DOS finds it: the path of the file it would run, and why
// that file cannot run ("" when it can).
struct FoundProgram {
  std::string path;        // absolute DOS path; "" when DOS finds nothing
  std::string unrunnable;  // why the file at `path` cannot run
};

// A program of the batch that would not run, and why.
struct MissingProgram {
  std::string name;  // as the batch names it
  std::string why;   // "" when DOS finds no such file; else why it cannot run it
};

// The DOS path a batch runs with: the tools drive first, so that the
// supplied MOVE is the one found, then the settings' path.
std::string RunPath(const std::string& dos_path);

// The program a batch line names, as written ("PKUNZIP.EXE",
// "C:\TBAV\TBSCAN.EXE"), or "" when it names none: an empty line, a label,
// or a command of the interpreter's own. "@" and redirections are taken
// off; for IF, CALL and LH the command they carry is the one looked at, so
// "@IF ERRORLEVEL == 1 MOVE A B" names MOVE.
std::string NamedProgram(const std::string& line);

// Finds `program` DOS-fashion: the first file DOS would take for it, or
// none when DOS would not find it. A name with a drive or a backslash is
// looked up at that path (a relative one against `cwd`); any other on each
// directory of `run_path` in turn. A name with an extension must end in
// .COM, .EXE or .BAT (DOS runs nothing else); one without is tried with
// .COM, .EXE and .BAT, in that order. The current directory is not
// searched: in a batch it is the work directory, whose files the archivers
// move away.
FoundProgram FindProgram(const std::string& program, const std::string& run_path,
                         const DosLocation& cwd, const DosFileProbe& probe);

// The preflight of a batch read line by line: every program a line names
// is looked for as DOS would look for it from where the batch stands then.
// The batch starts in C:\ and its CD lines and drive changes ("W:") are
// followed, each drive keeping its own directory. A lookup that cannot
// depend on the current directory (a program named from a drive's root, or
// one on a path of such directories) is made once per batch, however many
// archives' folders the batch goes through; another once per directory.
class ProgramCheck {
 public:
  ProgramCheck(const std::string& run_path, DosFileProbe probe);

  // One line of the batch, its line break taken off or not.
  void Line(std::string_view line);

  // A batch file that the copy of the batch is made of, at `dos_path`
  // ("X:\0\1.BAT"): a line that CALLs it runs no program, and its own
  // lines are handed to Line as they run.
  void CalledBatch(const std::string& dos_path);

  // The programs named so far that cannot be found or cannot run, each once
  // (ignoring case), in the order of first mention.
  const std::vector<MissingProgram>& Missing() const { return missing_; }

 private:
  // Moves the batch to `drive`, where it stands in the directory it left
  // there (the root of a drive it has not been on).
  void ChangeDrive(char drive);

  std::string run_path_;           // the DOS path programs are looked for on
  DosFileProbe probe_;             // what stands at a DOS path
  bool path_from_roots_;           // every entry of run_path_ names a drive's root
  DosLocation cwd_{'C', {}};       // where the batch stands
  std::vector<DosLocation> left_;  // the directories of the other drives it has been on
  NameTable<bool> looked_up_;      // lookups made, any case: a name, or a name "|" directory
  std::unordered_set<std::string> missing_names_;  // upper-cased names in missing_
  std::vector<MissingProgram> missing_;            // what cannot be found or run, in order
  std::unordered_set<std::string> called_;         // upper-cased paths of the batch's own files
};

// Every program that a line of `batch_text` names but that cannot be found
// or cannot run, as ProgramCheck finds them. Lines end in CR LF.
std::vector<MissingProgram> MissingPrograms(const std::string& batch_text,
                                            const std::string& run_path, const DosFileProbe& probe);

// The DOS path as one text: its entries with the blanks around them taken
// off and empty ones left out, so that DOSBox and the preflight read the
// same directories.
std::string NormalizedDosPath(const std::string& dos_path);

}  // namespace vorlanx
