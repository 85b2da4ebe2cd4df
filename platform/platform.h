// The one door between Vorlanx's own code and the machine it runs on.
//
// Everything the recognition, the configuration reader, the conversion run
// and the start-up need from the outside world passes through the Platform
// interface below: messages for the user, the start of the batch and the
// lock that lets one batch run at a time, the dropped paths turned into DOS
// paths, the file system addressed by DOS paths, the clock and the PATH.
// The system's code includes this header and nothing host-specific; each
// front end (desktop, command line, tests) supplies one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorlanx {

// The batch file, in the root of drive C:.
inline constexpr char kBatchFile[] = "\\THEBATCH.BAT";

// A DOS text line break.
inline constexpr char kCrLf[] = "\r\n";

// How a message is shown: as a plain note, or with the stop icon. A fatal
// message is an error that ends what the program was doing; it announces
// the abort, and the same text follows as an error (ReportError), so that a
// front end that shows messages as lines may leave it out.
enum class Severity { kNote, kError, kFatal };

// A local date and time, as the log needs it.
struct LocalTime {
  int year;  // full year, e.g. 1995
  int mon;   // 1..12
  int day;   // 1..31
  int hour;  // 0..23
  int min;   // 0..59
  int sec;   // 0..59
};

// Where a Seek counts from.
enum class Whence { Set, Cur, End };

// An open file. Bytes pass unchanged in both directions: a DOS text line
// break is written as the two bytes CR LF by whoever writes it.
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes into buf; returns how many were obtained (0 at the
  // end of the file or on an error).
  virtual std::size_t Read(void* buf, std::size_t n) = 0;
  // Writes n bytes (perhaps held in a buffer until Flush); false when not
  // all of them could be written.
  virtual bool Write(const void* buf, std::size_t n) = 0;
  // Hands what Write holds to the file; false when it could not all be
  // written (a full drive).
  virtual bool Flush() = 0;
  // Moves the position; false (position unchanged) when the target would lie
  // before the start of the file or the move fails.
  virtual bool Seek(std::int64_t offset, Whence whence) = 0;
  // The current position from the start of the file.
  virtual std::int64_t Tell() = 0;

  bool Write(const std::string& s) { return Write(s.data(), s.size()); }
};

// One dropped path, turned into its DOS path by the platform.
struct DroppedPath {
  bool ok;           // false: the path cannot be a DOS path
  std::string dos;   // the DOS path, e.g. "C:\IN\demo.zip" (when ok)
  std::string host;  // the path as the drop source gave it
  std::string why;   // why it was refused (when !ok)
};

// One entry of a directory.
struct DirEntry {
  std::string name;  // its name, as the file system spells it
  bool directory;    // a directory (not a link to one)
};

// What became of a request to start the batch.
struct BatchStart {
  enum class Outcome {
    kStarted,     // the batch runs, and holds the batch lock until it ends
    kNotStarted,  // the front end writes batches without running them
    kFailed,      // it could not be started; `error` says why
  };
  Outcome outcome;
  std::string error = {};  // for the user, when kFailed
};

// What became of a request for the batch lock.
enum class BatchLock {
  kTaken,        // this program holds it now
  kBusy,         // a batch of this or another instance holds it
  kUnavailable,  // the batch file cannot be opened to be locked
};

// What a drop decided for one dropped file, and why.
enum class Decision {
  kConvert,              // it goes into the batch
  kRefusedName,          // its path cannot be used as a DOS path on drive C:
  kCannotOpen,           // it cannot be opened or read
  kNotAnArchive,         // no archiver's kind was recognised
  kNotOnConversionList,  // its kind is not among those to convert
  kCannotExtract,        // the batch has no command that extracts its kind
  kNoTarget,             // the target kind cannot be made
  kMaximumCompression,   // a PKZIP2 archive already made with maximum compression
  kExecutable,           // an .EXE or .COM file, while executables are not taken
  kStamped,              // it carries an authenticity stamp, which is kept
  kNoExtension,          // its name has no extension for the extractor to keep
  kNewArchiveTaken,      // its new archive would land on another file
  kProgramOfTheBatch,    // it is a program the batch runs (an archiver, the scanner, MOVE)
};

// One file's decision, as the drop reports it to the front end.
struct FileDecision {
  Decision decision;
  std::string path;              // its DOS path; with kRefusedName the path as dropped
  std::string kind = {};         // the word of its kind ("PKZIP2"); "" when none was found
  std::string target = {};       // kConvert: the word of the target kind
  std::string why = {};          // kRefusedName: why its path cannot be used; kNotAnArchive:
                                 // what it is instead, when known ("" otherwise)
  unsigned archive = 0;          // kConvert: its number in the batch (1, 2, ...)
  std::string new_archive = {};  // kConvert: the DOS path of the archive its batch lines make
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- The user ------------------------------------------------------------

  // Shows a message and returns when the user has seen it.
  virtual void ShowMessage(const std::string& title, const std::string& text,
                           Severity severity) = 0;
  // Hears that the drop takes up its next dropped path (as the drop source
  // gave it): the messages until that file's ReportDecision are about it.
  virtual void FileBegins(const std::string& dropped) { (void)dropped; }
  // Hears what the drop decided for each dropped file, in the order of the
  // drop. A front end that does not show decisions ignores them.
  virtual void ReportDecision(const FileDecision& decision) { (void)decision; }
  // Names the configuration file in use in the window's caption.
  virtual void SetCaption(const std::string& caption) = 0;

  // --- The batch -----------------------------------------------------------

  // Starts \THEBATCH.BAT without waiting for it. The caller reports a
  // failure to the user; the platform does not.
  virtual BatchStart StartBatch() = 0;
  // Takes the lock that marks a batch as being written or run.
  virtual BatchLock LockBatch() = 0;
  // Gives up this program's hold on the lock. A batch that was started keeps
  // it until it ends.
  virtual void UnlockBatch() = 0;
  // Why the batch file could not be opened when LockBatch answered
  // kUnavailable (for the user); "" when the platform cannot tell.
  virtual std::string BatchFileProblem() { return {}; }
  // True when the batch is to check each conversion (the new archive read
  // back, the original's members counted) before it deletes the original;
  // the host's setting [batch] verify.
  virtual bool ChecksConversions() { return true; }
  // True while a started batch still runs (holds the lock).
  virtual bool BatchRunning() = 0;

  // --- Drops ---------------------------------------------------------------

  // The DOS path of one dropped path, or why it cannot have one.
  virtual DroppedPath DosPathOf(const std::string& dropped) = 0;

  // --- File system ---------------------------------------------------------
  // Paths are DOS paths on drive C: ("C:\IN\DEMO.ZIP", "\THEBATCH.BAT",
  // relative ones against the DOS current directory). The one exception is
  // a host path that the platform itself gave out (FindInDirectory, the
  // file dialog): the configuration file's, used as it is.

  // Opens a regular file. Modes as the C library's: "r"/"rb" read,
  // "w"/"w+" create or truncate, "a"/"at" append (created when missing).
  // Text and binary modes are the same: bytes pass unchanged. nullptr when
  // it fails.
  virtual std::unique_ptr<File> Open(const std::string& path, const std::string& mode) = 0;
  // Removes a directory; succeeds only when it is empty.
  virtual bool RemoveDir(const std::string& path) = 0;
  // Removes a regular file (never through a link's target).
  virtual bool RemoveFile(const std::string& path) = 0;
  // Moves the regular file `from` (never through a link) to `to`, a name
  // no file has: false when `to` is taken, also as another case of its
  // name, or the move fails. Nothing is ever replaced.
  virtual bool MoveWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // Makes the directory at `path` if it is not there and checks that it is
  // a directory (not a link) that files can be made in: "" when it is,
  // else why not, for the user.
  virtual std::string MakeWorkFolder(const std::string& path) = 0;
  // True when the path names a symbolic link (a dangling one too).
  virtual bool IsSymbolicLink(const std::string& path) = 0;
  // Removes a directory with everything in it, links as links (what they
  // point to is left alone); false when it is no directory or not all of
  // it could be removed.
  virtual bool RemoveTree(const std::string& path) = 0;
  // The entries of a directory ("." and ".." left out), in byte order;
  // none when it is no directory.
  virtual std::vector<DirEntry> ListDirectory(const std::string& path) = 0;
  // True when a file or directory exists at the path.
  virtual bool Exists(const std::string& path) = 0;
  // Why DOS could reach another entry than the one the path names, there
  // or not yet: a part of it with a twin that differs only in case, or one
  // that DOSBox may give another entry of its folder as its short name; ""
  // when neither, or when the platform cannot tell.
  virtual std::string WhyPathIsAmbiguous(const std::string& path) {
    (void)path;
    return {};
  }
  // Changes the DOS current directory.
  virtual bool ChangeDir(const std::string& path) = 0;

  // --- Environment ---------------------------------------------------------

  // The current local date and time.
  virtual LocalTime Now() = 0;
  // The directories of the PATH variable, in their order.
  virtual std::vector<std::string> PathDirectories() = 0;
  // The host directory the program started in: where the start-up search for
  // the configuration file begins.
  virtual std::string StartDirectory() = 0;
  // The user's folder of Vorlanx's own settings, searched for the
  // configuration file after the PATH; "" when there is none.
  virtual std::string UserConfigDirectory() { return {}; }
  // The host directory of drive C:, whose root is searched last; "" when
  // the platform has none.
  virtual std::string DriveRootDirectory() { return {}; }
  // Full host path of a file named `name` (matched ignoring case) in the
  // host directory `dir`, not a directory; "" when there is none. Whether
  // it can be read is for Open to tell.
  virtual std::string FindInDirectory(const std::string& dir, const std::string& name) = 0;
  // The full DOS path of the program a batch line names as `program`
  // ("PKUNZIP.EXE", "PKZIP", "C:\TBAV\TBSCAN.EXE", "MOVE"), found as DOS
  // will find it when the batch runs; "" when DOS would find none, or one
  // it cannot run.
  virtual std::string LocateProgram(const std::string& program) = 0;
};

}  // namespace vorlanx
