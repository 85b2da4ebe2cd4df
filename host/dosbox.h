// Running \THEBATCH.BAT on this host: in DOSBox, with the project's own DOS
// tools (MOVE.COM) on the DOS path, after a preflight that every program the
// batch names can be found.
//
// DOSBox is started with an argument vector, never through a shell:
//
//   dosbox -conf /dev/null -noautoexec
//          -c "CONFIG -set cpu cycles=max"
//          -c "MOUNT C \"<drive_dir>\""  -c "MOUNT Y \"<tools_dir>\""
//          -c "MOUNT X \"<batch_dir>\" -t cdrom"
//          -c "C:"  -c "PATH Y:\;<dos_path>"  -c "CD \"
//          -c "CALL X:\THEBATCH.BAT"  -c "EXIT"
//
// DOSBox reads the batch again, by name, for every line, and a GOTO reads
// it from its start to the label: the batch that runs is a copy of
// C:\THEBATCH.BAT, the lines of each block of archives in a small file of
// its own that the copy's THEBATCH.BAT CALLs ("CALL X:\0\1.BAT"), in a
// host folder outside drive C:,
// mounted read-only (a CD-ROM drive refuses every write), so that no
// program the batch runs can change what it does next. DOSBox runs in the
// host folder of C:\QUIBTMP, against which the batch's MOUNT lines name
// each archive's own folder.
//
// `-conf /dev/null` keeps the user's own DOSBox configuration (and its
// [autoexec], which may mount a drive C: of its own) out of the run, and
// DOSBox then writes nothing under $HOME. DOSBox runs the -c texts as lines
// of a batch file, so every '%' in them is doubled. Without cycles=max the
// archivers run at the speed of a 286.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/preflight.h"

namespace vorlanx {

// The batch's copy holds the lines of this many archives in each of its
// files: an archive's GOTO reads at most its block's file from the start,
// and a drop of 100,000 files makes 2,000 files, not 100,000.
inline constexpr unsigned kArchivesPerBlock = 50;

struct RunnerSettings {
  std::string program = "dosbox";  // DOSBox executable; without '/' searched on the host PATH
  std::string drive_dir;           // host directory of drive C:
  std::string dos_path;            // DOS PATH of the settings, e.g. "C:\ARC;C:\TBAV"
  std::string tools_dir;           // host directory holding MOVE.COM
  std::string console_log;         // host file for DOSBox's own output; "" discards it
  std::string batch_dir;           // host directory of the batch's read-only copy (StartDosbox
                                   // makes it); mounted as drive X:
};

// The probe for the real drives: C: under `drive_dir`, Y: under
// `tools_dir`; regular files only, checked for whether DOS can run them.
DosFileProbe HostFileProbe(const std::string& drive_dir, const std::string& tools_dir);

// The directory of the DOS tools, found relative to the running executable
// wherever it is installed: "dos" beside it, as in the build tree, or
// "../lib/vorlanx/dos". The first that holds MOVE.COM; "" when none does.
std::string DosToolsDir();

// The argument vector that runs the batch (argv[0] is settings.program).
// Empty, with `error` set, when a directory cannot be named to DOSBox.
std::vector<std::string> DosboxArguments(const RunnerSettings& settings, std::string* error);

struct DosboxStart {
  int pid = -1;           // the runner's process, -1 when nothing was started
  std::string batch_dir;  // the host directory of the batch's copy, to be removed once the
                          // runner has ended (RemoveBatchCopy); "" when there is none
  std::string error;      // why nothing was started, for an error box
  bool refused = false;   // the batch was refused before DOSBox was asked to run it
  std::vector<MissingProgram> missing;  // the programs the preflight did not find or cannot run
};

// Starts the batch, not awaited: checks that DOSBox can be found, runs the
// preflight on the batch file of drive C:, then forks and executes DOSBox.
// `lock_fd` (the descriptor holding the flock on \THEBATCH.BAT, -1 for none)
// is inherited by DOSBox even when it is close-on-exec, so the lock is
// held until DOSBox ends; the caller closes its own copy afterwards. Every
// other descriptor is closed in the child; standard input is /dev/null.
// Without a display (neither DISPLAY nor WAYLAND_DISPLAY) and without
// SDL_VIDEODRIVER, DOSBox gets SDL_VIDEODRIVER=dummy, so it neither fails
// nor takes over the terminal.
DosboxStart StartDosbox(const RunnerSettings& settings, int lock_fd);

// The folder in which the batch's read-only copy is made: TMPDIR (`tmpdir`,
// when it is an absolute path DOSBox can mount), else `fallback` (/tmp),
// and never one that is drive C:'s folder `drive_dir` or lies inside it
// (compared with links followed), where a DOS program could reach the copy.
// "" with `error` set when `fallback` lies inside drive C: too.
std::string BatchCopyBase(const std::string& drive_dir, const char* tmpdir,
                          const std::string& fallback, std::string* error);

// Removes the batch's copy and its directory (DosboxStart::batch_dir) once
// the runner has ended; "" does nothing.
void RemoveBatchCopy(const std::string& batch_dir);

// Removes the copies that earlier batches of drive C: `drive_dir` left in
// `base` (a batch started without waiting for it leaves its copy behind),
// and no other folder: the copies' folders are named after their drive.
// Only while the batch lock is held, when no batch of that drive runs.
void RemoveEarlierBatchCopies(const std::string& base, const std::string& drive_dir);

// Waits for a started batch to end; its exit status, or -1.
int WaitBatch(int pid);

// Reaps a started batch if it has ended, without waiting: true when it has
// (or pid is not a child of ours). `status`, when given, receives its exit
// status, or -1 when it was killed (or is no child of ours).
bool BatchEnded(int pid, int* status = nullptr);

// DOSBox 0.74 keeps a mounted directory's description, "local directory "
// and the path with a '/' added, in 256 bytes, and aborts on a longer one:
// the longest directory it can mount, without its closing '/'.
inline constexpr std::size_t kLongestMountedDirectory = 238;

// Why `dir` (called `what` for the user) cannot be mounted in DOSBox; ""
// when it can.
std::string MountProblem(const std::string& what, const std::string& dir);

}  // namespace vorlanx
