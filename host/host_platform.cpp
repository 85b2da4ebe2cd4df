#include "host/host_platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/dosbox.h"
#include "host/host_file.h"
#include "host/os.h"
#include "host/platform_settings.h"
#include "host/preflight.h"
#include "host/search_path.h"

namespace vorlanx {

HostPlatform::HostPlatform(std::string drive_dir) : fs_(std::move(drive_dir)) {
  std::error_code ec;
  start_dir_ = os::TextOf(std::filesystem::current_path(ec));
}

HostPlatform::~HostPlatform() {
  UnlockBatch();
}

void HostPlatform::SetDosPrograms(std::string dos_path, std::string tools_dir) {
  dos_path_ = std::move(dos_path);
  tools_dir_ = std::move(tools_dir);
}

std::string HostPlatform::LocateProgram(const std::string& program) {
  const FoundProgram found =
      FindProgram(program, tools_dir_.empty() ? dos_path_ : RunPath(dos_path_), {'C', {}},
                  HostFileProbe(fs_.DriveDir(), tools_dir_));
  return found.unrunnable.empty() ? found.path : std::string();
}

bool HostPlatform::RemoveFile(const std::string& path) {
  return fs_.RemoveFile(path);
}

bool HostPlatform::MoveWithoutReplacing(const std::string& from, const std::string& to) {
  return fs_.MoveWithoutReplacing(from, to);
}

std::string HostPlatform::MakeWorkFolder(const std::string& path) {
  return fs_.MakeWorkFolder(path);
}

bool HostPlatform::IsSymbolicLink(const std::string& path) {
  return fs_.IsSymbolicLink(path);
}

DroppedPath HostPlatform::DosPathOf(const std::string& dropped) {
  return fs_.DosPathOf(dropped);
}

namespace {

// True when the descriptor `fd` and the host entry `host` are one file.
bool SameFile(int fd, const std::string& host) {
  os::FileInfo opened;
  os::FileInfo named;
  return os::InfoOf(fd, opened) && os::LinkInfo(host, named) && opened.device == named.device &&
         opened.inode == named.inode;
}

}  // namespace

std::unique_ptr<File> HostPlatform::Open(const std::string& path, const std::string& mode) {
  const bool writes = HostMode(mode) != "rb";
  if (!writes || lock_fd_ < 0) return fs_.Open(path, mode);
  const std::string batch = fs_.Resolve(kBatchFile);
  if (batch.empty() || fs_.Resolve(path) != batch) return fs_.Open(path, mode);
  // The batch is written as a new file that takes its name: the lock is
  // the flock on the file the name holds, so the new one is locked before
  // it takes the name, and the old one given up after. Another program
  // that opened the old one finds, once it has its lock, that the name
  // holds another file (see LockBatch).
  int new_lock = -1;
  std::unique_ptr<File> file = fs_.Open(path, mode, [&](int fd) {
    new_lock = os::Duplicate(fd);
    if (new_lock >= 0 && os::TryLock(new_lock)) return true;
    if (new_lock >= 0) os::Close(new_lock);
    new_lock = -1;
    return false;
  });
  if (new_lock >= 0) {
    if (SameFile(new_lock, batch)) {
      os::Close(lock_fd_);
      lock_fd_ = new_lock;
    } else {
      os::Close(new_lock);
    }
  }
  return file;
}
bool HostPlatform::RemoveDir(const std::string& path) {
  return fs_.RemoveDir(path);
}
bool HostPlatform::RemoveTree(const std::string& path) {
  return fs_.RemoveTree(path);
}
std::vector<DirEntry> HostPlatform::ListDirectory(const std::string& path) {
  return fs_.ListDirectory(path);
}
bool HostPlatform::Exists(const std::string& path) {
  return fs_.Exists(path);
}

std::string HostPlatform::WhyPathIsAmbiguous(const std::string& path) {
  return fs_.WhyPathIsAmbiguous(path);
}
bool HostPlatform::ChangeDir(const std::string& path) {
  return fs_.ChangeDir(path);
}

LocalTime HostPlatform::Now() {
  // A drop logs two lines a file, most within the same second: the local
  // time is worked out once a second.
  const std::time_t now = std::time(nullptr);
  if (now != clock_.second) {
    const std::tm tm = os::LocalTime(now);
    clock_ = {now,
              {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}};
  }
  return clock_.local;
}

std::vector<std::string> HostPlatform::PathDirectories() {
  return HostPathDirectories();
}

std::string HostPlatform::StartDirectory() {
  return start_dir_;
}

std::string HostPlatform::UserConfigDirectory() {
  return UserSettingsFolder();
}

std::string HostPlatform::FindInDirectory(const std::string& dir, const std::string& name) {
  // Not a directory of that name; the exact spelling first, else the first
  // in byte order. A pipe or device is found too, so that its reader
  // refuses it and says so, rather than the search passing it over.
  std::vector<std::string> files;
  for (const std::string& entry : NamesIgnoringCase(dir, name, &fs_.Index())) {
    os::FileInfo st;
    if (os::Info(dir + "/" + entry, st) && st.kind != os::Kind::kFolder) files.push_back(entry);
  }
  const auto exact = std::find(files.begin(), files.end(), name);
  const std::string found = exact != files.end() ? *exact : files.empty() ? "" : files.front();
  if (found.empty()) return {};
  // A full path, also for a relative PATH entry; the file system takes it
  // as the host path it is.
  std::error_code ec;
  const std::string full = os::TextOf(
      std::filesystem::absolute(os::PathOf(dir) / os::PathOf(found), ec).lexically_normal());
  fs_.AllowHostPath(full);
  return full;
}

BatchLock HostPlatform::LockBatch() {
  if (lock_fd_ >= 0) return BatchLock::kTaken;
  // A drop begins: what the folders hold is read afresh, and then trusted
  // while the drop lasts.
  fs_.ForgetListings();
  const std::string host = fs_.Resolve(kBatchFile);
  // The lock is the flock on the file that the batch's name holds. A drop
  // writes the batch anew, a new file that takes the name locked: one
  // opened just before may be locked and yet no longer the batch, and the
  // name is then asked again.
  for (int attempt = 0;; ++attempt) {
    const BatchLock lock = LockBatchFile(host);
    if (lock != BatchLock::kTaken || SameFile(lock_fd_, host)) return lock;
    os::Close(lock_fd_);
    lock_fd_ = -1;
    if (attempt == 100) {
      fs_.TrustListings(false);
      return BatchLock::kBusy;
    }
  }
}

BatchLock HostPlatform::LockBatchFile(const std::string& host) {
  const int fd =
      host.empty()
          ? -1
          : os::Open(host, os::kReadWrite | os::kCreate | os::kNoFollow | os::kNoOtherReader);
  if (fd < 0 && errno == EBUSY) return BatchLock::kBusy;  // held open by a batch's runner
  if (fd < 0) {
    const int err = errno;
    os::FileInfo st;
    os::FileInfo drive;
    if (host.empty()) {
      lock_problem_ = "it is not on drive C:";
    } else if (err == ENOENT && (!os::Info(fs_.DriveDir(), drive) || drive.links == 0 ||
                                 drive.kind != os::Kind::kFolder)) {
      // The folder itself is gone: deleted or moved away, perhaps while
      // Vorlanx was started in it.
      lock_problem_ = "drive C:'s folder " + fs_.DriveDir() +
                      " is no longer there (it was deleted or moved away). Start Vorlanx in a "
                      "folder that exists, or name drive C: in platform.ini ([drives] C =)";
    } else if (os::LinkInfo(host, st) && st.kind == os::Kind::kLink) {
      lock_problem_ =
          "it is a symbolic link, and Vorlanx writes the batch only as a file of drive C: itself";
    } else {
      lock_problem_ = std::strerror(err);
    }
    return BatchLock::kUnavailable;
  }
  if (!os::TryLock(fd)) {
    os::Close(fd);
    return BatchLock::kBusy;
  }
  lock_fd_ = fd;
  fs_.TrustListings(true);
  return BatchLock::kTaken;
}

void HostPlatform::UnlockBatch() {
  fs_.TrustListings(false);
  // Only this descriptor is closed: a runner that inherited the lock keeps
  // it (flock locks belong to the open file, shared with the child).
  if (lock_fd_ >= 0) os::Close(lock_fd_);
  lock_fd_ = -1;
}

BatchStart HostPlatform::StartBatchInDosbox(const std::string& runner_program) {
  if (child_ >= 0 && BatchEnded(child_)) {
    child_ = -1;
    RemoveBatchCopy(batch_copy_);
    batch_copy_.clear();
  }
  start_refused_ = false;
  if (tools_dir_.empty()) {
    start_refused_ = true;
    return {BatchStart::Outcome::kFailed,
            "The batch was not started: MOVE.COM, which it needs, is not installed"};
  }
  const RunnerSettings runner{runner_program, fs_.DriveDir(), dos_path_, tools_dir_, "", ""};
  const DosboxStart started = StartDosbox(runner, LockDescriptor());
  if (started.pid < 0) {
    start_refused_ = started.refused;
    return {BatchStart::Outcome::kFailed, started.error};
  }
  // DOSBox holds the lock from here until it ends.
  child_ = started.pid;
  batch_copy_ = started.batch_dir;
  UnlockBatch();
  return {BatchStart::Outcome::kStarted, {}};
}

HostPlatform::Runner HostPlatform::HandOverRunner() {
  Runner runner{child_, std::move(batch_copy_)};
  child_ = -1;
  batch_copy_.clear();
  return runner;
}

std::vector<std::string> HostPlatform::WhatWouldStopTheBatch(const std::string& runner_program) {
  std::vector<std::string> problems;
  if (tools_dir_.empty()) problems.push_back("MOVE.COM, which the batch needs, is not installed");
  // A start refuses what DOSBox cannot mount before it writes anything.
  for (const std::string& problem :
       {MountProblem("Drive C:'s directory", fs_.DriveDir()),
        tools_dir_.empty() ? std::string()
                           : MountProblem("The DOS tools' directory", tools_dir_)}) {
    if (!problem.empty()) problems.push_back(problem);
  }
  if (FindExecutable(runner_program).empty()) {
    problems.push_back("DOSBox, which runs the batch, cannot be found (\"" + runner_program +
                       "\"; name it in platform.ini, [runner] program =)");
  }
  // Line by line, as a start's copy reads it: a batch of many archives is
  // never held whole.
  std::ifstream batch(os::PathOf(fs_.Resolve(kBatchFile)), std::ios::binary);
  if (!batch) {
    problems.push_back(std::string("the batch file C:") + kBatchFile + " cannot be read");
    return problems;
  }
  ProgramCheck check(RunPath(dos_path_), HostFileProbe(fs_.DriveDir(), tools_dir_));
  for (std::string line; std::getline(batch, line);) check.Line(line);
  std::string names;
  for (const MissingProgram& m : check.Missing()) {
    if (!m.why.empty()) {
      problems.push_back(m.why);
    } else {
      names += (names.empty() ? "" : ", ") + m.name;
    }
  }
  if (!names.empty()) {
    problems.push_back(
        "DOS cannot find " + names + " on its path or where the batch names it (" +
        (dos_path_.empty() ? std::string("no DOS path is set") : "the DOS path is " + dos_path_) +
        "; set it in platform.ini, [dos] path =)");
  }
  return problems;
}

int HostPlatform::WaitForBatch(std::chrono::milliseconds every,
                               const std::function<void(long seconds)>& while_waiting) {
  if (child_ < 0) return -1;
  int status = -1;
  if (!while_waiting) {
    status = WaitBatch(child_);
  } else {
    const auto start = std::chrono::steady_clock::now();
    while (!BatchEnded(child_, &status)) {
      while_waiting(static_cast<long>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
              .count()));
      std::this_thread::sleep_for(every);
    }
  }
  child_ = -1;
  // The runner has ended: its copy of the batch is read no more.
  RemoveBatchCopy(batch_copy_);
  batch_copy_.clear();
  return status;
}

namespace {

// How long a DOSBox asked to end gets before it is killed.
constexpr auto kEndGrace = std::chrono::seconds(5);

// Ends the runner `pid` and everything it started (it leads a session of
// its own): asked first, killed when it has not ended after kEndGrace.
// Reaps it; its exit status, or -1.
int EndRunner(int pid) {
  int status = -1;
  os::EndProcess(pid, false);
  const auto until = std::chrono::steady_clock::now() + kEndGrace;
  while (std::chrono::steady_clock::now() < until) {
    if (BatchEnded(pid, &status)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  os::EndProcess(pid, true);
  return WaitBatch(pid);
}

}  // namespace

int HostPlatform::WaitForBatch(std::chrono::milliseconds every,
                               const std::function<void(long seconds)>& while_waiting,
                               const StallWatch& watch, bool* stalled) {
  if (stalled) *stalled = false;
  if (child_ < 0) return -1;
  if (every <= std::chrono::milliseconds(0)) every = std::chrono::milliseconds(250);
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  auto last_look = start;
  auto last_progress = start;
  std::string mark = watch.mark ? watch.mark() : std::string();
  int status = -1;
  while (!BatchEnded(child_, &status)) {
    const auto now = Steady::now();
    if (while_waiting) {
      while_waiting(
          static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count()));
    }
    if (watch.limit.count() > 0 && watch.mark && now - last_look >= std::chrono::seconds(1)) {
      last_look = now;
      std::string seen = watch.mark();
      if (seen != mark) {
        mark = std::move(seen);
        last_progress = now;
      } else if (now - last_progress >= watch.limit) {
        status = EndRunner(child_);
        if (stalled) *stalled = true;
        break;
      }
    }
    std::this_thread::sleep_for(every);
  }
  child_ = -1;
  // The runner has ended (or was ended): its copy of the batch is read no
  // more.
  RemoveBatchCopy(batch_copy_);
  batch_copy_.clear();
  return status;
}

bool HostPlatform::BatchRunning() {
  if (lock_fd_ >= 0) return false;  // we hold it: nothing else runs
  const std::string host = fs_.Resolve(kBatchFile);
  const int fd = os::Open(host, os::kRead | os::kNoOtherReader);
  if (fd < 0) return errno == EBUSY;
  const bool taken = !os::TryLock(fd);
  os::Close(fd);
  return taken;
}

}  // namespace vorlanx
