// The preflight: before the batch is started, every program a line of it
// names must be found as DOS would find it. A program that DOS cannot find
// sets no exit code, so the delete line after it would destroy an archive
// that nothing extracted. Pure functions: files are looked at only through
// the `exists` callback.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/dos_path.h"

namespace vorlanx {

// The drive the DOS tools directory is mounted as.
inline constexpr char kToolsDrive = 'Y';

// Tells whether a file exists at an absolute DOS path such as "C:\ARC\PKZIP.EXE"
// or "Y:\MOVE.COM" (names matched ignoring case).
using DosFileExists = std::function<bool(const std::string& dos_path)>;

// The DOS path a batch runs with: the tools drive first, so that the
// supplied MOVE is the one found, then the settings' path.
std::string RunPath(const std::string& dos_path);

// The program a batch line names, as written ("PKUNZIP.EXE",
// "C:\TBAV\TBSCAN.EXE"), or "" when it names none: an empty line, a label,
// or a command of the interpreter's own. "@" and redirections are taken
// off; for IF, CALL and LH the command they carry is the one looked at, so
// "@IF ERRORLEVEL == 1 MOVE A B" names MOVE.
std::string NamedProgram(const std::string& line);

// Finds `program` DOS-fashion and returns the absolute DOS path found, or
// "" when DOS would not find it. A name with a drive or a backslash is
// looked up at that path (a relative one against `cwd`); any other on each
// directory of `run_path` in turn. A name with an extension must end in
// .COM, .EXE or .BAT (DOS runs nothing else); one without is tried with
// .COM, .EXE and .BAT, in that order. The current directory is not
// searched: in a batch it is the work directory, whose files the archivers
// move away.
std::string FindProgram(const std::string& program, const std::string& run_path,
                        const DosLocation& cwd, const DosFileExists& exists);

// Every program that a line of `batch_text` names but that cannot be found,
// each once (ignoring case), in the order of first mention. Lines end in
// CR LF; the batch starts in C:\ and its CD lines are followed.
std::vector<std::string> MissingPrograms(const std::string& batch_text, const std::string& run_path,
                                         const DosFileExists& exists);

}  // namespace vorlanx
