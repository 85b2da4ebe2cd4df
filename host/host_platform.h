// The Linux platform every front end on this host shares: drive C: on the
// host file system, dropped host paths turned into DOS paths, the clock, the
// environment, and the lock that lets one batch run at a time. Showing
// messages, the caption and the start of the batch are left to each front
// end.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "host/drive.h"
#include "platform/platform.h"

namespace vorlanx {

class HostPlatform : public Platform {
 public:
  explicit HostPlatform(std::string drive_dir);
  ~HostPlatform() override;
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  // The DOS path the batch runs with and the host folder of the DOS tools
  // drive, for LocateProgram. Without them only programs named with a
  // drive C: path are found.
  void SetDosPrograms(std::string dos_path, std::string tools_dir);

  HostFileSystem& FileSystem() { return fs_; }
  const HostFileSystem& FileSystem() const { return fs_; }

  DroppedPath DosPathOf(const std::string& dropped) override;

  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override;
  bool RemoveDir(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool MoveWithoutReplacing(const std::string& from, const std::string& to) override;
  std::string MakeWorkFolder(const std::string& path) override;
  bool IsSymbolicLink(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  std::vector<DirEntry> ListDirectory(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::string WhyPathIsAmbiguous(const std::string& path) override;
  bool ChangeDir(const std::string& path) override;

  LocalTime Now() override;
  std::vector<std::string> PathDirectories() override;
  std::string StartDirectory() override;
  std::string UserConfigDirectory() override;
  std::string DriveRootDirectory() override { return fs_.DriveDir(); }
  std::string FindInDirectory(const std::string& dir, const std::string& name) override;
  std::string LocateProgram(const std::string& program) override;

  BatchLock LockBatch() override;
  std::string BatchFileProblem() override { return lock_problem_; }
  void UnlockBatch() override;
  bool BatchRunning() override;

  // The descriptor that holds the batch lock, -1 when none is held. A
  // started runner inherits it and keeps the lock until it ends.
  int LockDescriptor() const { return lock_fd_; }

  // Starts the batch in DOSBox (the executable `runner_program`), with the
  // DOS path and tools of SetDosPrograms, not awaited. The started process
  // holds the batch lock from then on. A batch started earlier that has
  // ended is reaped first.
  BatchStart StartBatchInDosbox(const std::string& runner_program);
  // What would stop a start of the batch file on drive C: now, as the
  // start checks it (MOVE.COM, DOSBox as `runner_program`, the folders
  // DOSBox mounts, every program a line names), one sentence each; none
  // when nothing would. The batch is read as it stands, not copied, and
  // nothing is started.
  std::vector<std::string> WhatWouldStopTheBatch(const std::string& runner_program);
  // Waits for the batch started last to end; its exit status, or -1.
  // `while_waiting`, when given, is called every `every` with the seconds
  // waited so far.
  int WaitForBatch(std::chrono::milliseconds every = {},
                   const std::function<void(long seconds)>& while_waiting = {});
  // How a wait tells that the batch gets on: `mark` changes whenever it
  // does. A batch whose mark stays the same for `limit` is taken for hung.
  struct StallWatch {
    std::chrono::seconds limit{0};      // 0: a batch is never taken for hung
    std::function<std::string()> mark;  // read about once a second
  };
  // Waits as WaitForBatch above does, and ends DOSBox (its whole process
  // group) once the batch has made no progress for watch.limit; `stalled`
  // then becomes true. What the batch held aside stays where it is.
  int WaitForBatch(std::chrono::milliseconds every,
                   const std::function<void(long seconds)>& while_waiting, const StallWatch& watch,
                   bool* stalled);
  // The runner started last, handed over to a front end that follows it
  // itself: it then reaps the process and removes the batch's copy
  // (RemoveBatchCopy) once it has ended; this platform forgets both.
  struct Runner {
    int pid = -1;            // the runner's process, -1 when none runs
    std::string batch_copy;  // host directory of its copy of the batch, or ""
  };
  Runner HandOverRunner();
  // True when the last start was refused before DOSBox was asked to run the
  // batch (MOVE.COM missing, a folder DOSBox cannot mount).
  bool StartRefused() const { return start_refused_; }

 private:
  // Opens the batch file `host` and takes its flock; kTaken with lock_fd_
  // set, else why not.
  BatchLock LockBatchFile(const std::string& host);

  HostFileSystem fs_;           // drive C:
  std::string start_dir_;       // host working directory at start
  int lock_fd_ = -1;            // holds the batch lock, or -1
  std::string lock_problem_;    // why the batch file could not be opened for the lock
  std::string dos_path_;        // the DOS path the batch runs with, without the tools drive
  std::string tools_dir_;       // host folder of the DOS tools drive; "" for none
  int child_ = -1;              // process id of the runner started last, or -1
  std::string batch_copy_;      // host directory of that runner's copy of the batch, or ""
  bool start_refused_ = false;  // see StartRefused()
  struct Clock {
    std::time_t second;  // the last second Now() was asked in; -1 before
    LocalTime local;     // that second's local time
  };
  Clock clock_{-1, {}};  // see Now()
};

}  // namespace vorlanx
