#include "host/host_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "host/dosbox.h"
#include "host/preflight.h"

namespace vorlanx {

HostPlatform::HostPlatform(std::string drive_dir) : fs_(std::move(drive_dir)) {
  std::error_code ec;
  start_dir_ = std::filesystem::current_path(ec).string();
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

std::string HostPlatform::MakeWorkFolder(const std::string& path) {
  return fs_.MakeWorkFolder(path);
}

bool HostPlatform::IsSymbolicLink(const std::string& path) {
  return fs_.IsSymbolicLink(path);
}

DroppedPath HostPlatform::DosPathOf(const std::string& dropped) {
  return fs_.DosPathOf(dropped);
}

std::unique_ptr<File> HostPlatform::Open(const std::string& path, const std::string& mode) {
  return fs_.Open(path, mode);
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
bool HostPlatform::ChangeDir(const std::string& path) {
  return fs_.ChangeDir(path);
}

LocalTime HostPlatform::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<std::string> HostPathDirectories() {
  std::vector<std::string> dirs;
  const char* p = std::getenv("PATH");
  if (!p) return dirs;
  std::string dir;
  for (const char* c = p;; ++c) {
    if (*c == ':' || *c == '\0') {
      dirs.push_back(dir.empty() ? "." : dir);
      dir.clear();
      if (*c == '\0') break;
    } else {
      dir += *c;
    }
  }
  return dirs;
}

std::vector<std::string> HostPlatform::PathDirectories() {
  return HostPathDirectories();
}

std::string HostPlatform::StartDirectory() {
  return start_dir_;
}

std::string HostPlatform::FindInDirectory(const std::string& dir, const std::string& name) {
  // Only a file will do, not a directory of that name; the exact spelling
  // first, else the first in byte order.
  std::vector<std::string> files;
  for (const std::string& entry : NamesIgnoringCase(dir, name, &fs_.Index())) {
    struct stat st {};
    if (::stat((dir + "/" + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files.push_back(entry);
  }
  const auto exact = std::find(files.begin(), files.end(), name);
  const std::string found = exact != files.end() ? *exact : files.empty() ? "" : files.front();
  if (found.empty()) return {};
  // A full path, also for a relative PATH entry; the file system takes it
  // as the host path it is.
  std::error_code ec;
  const std::string full =
      std::filesystem::absolute(std::filesystem::path(dir) / found, ec).lexically_normal().string();
  fs_.AllowHostPath(full);
  return full;
}

BatchLock HostPlatform::LockBatch() {
  if (lock_fd_ >= 0) return BatchLock::kTaken;
  // A drop begins: what the folders hold is read afresh, and then trusted
  // while the drop lasts.
  fs_.ForgetListings();
  const std::string host = fs_.Resolve(kBatchFile);
  const int fd =
      host.empty() ? -1 : ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return BatchLock::kUnavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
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
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

BatchStart HostPlatform::StartBatchInDosbox(const std::string& runner_program) {
  if (child_ >= 0 && BatchEnded(child_)) child_ = -1;
  if (tools_dir_.empty()) {
    return {BatchStart::Outcome::kFailed,
            "The batch was not started: MOVE.COM, which it needs, is not installed"};
  }
  const RunnerSettings runner{runner_program, fs_.DriveDir(), dos_path_, tools_dir_, ""};
  const DosboxStart started = StartDosbox(runner, LockDescriptor());
  if (started.pid < 0) return {BatchStart::Outcome::kFailed, started.error};
  // DOSBox holds the lock from here until it ends.
  child_ = started.pid;
  UnlockBatch();
  return {BatchStart::Outcome::kStarted, {}};
}

int HostPlatform::WaitForBatch() {
  if (child_ < 0) return -1;
  const int status = WaitBatch(child_);
  child_ = -1;
  return status;
}

bool HostPlatform::BatchRunning() {
  if (lock_fd_ >= 0) return false;  // we hold it: nothing else runs
  const std::string host = fs_.Resolve(kBatchFile);
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return taken;
}

}  // namespace vorlanx
