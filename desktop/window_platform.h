// The platform of a window program, whatever its window system: messages
// in boxes or, when they are about one dropped file, in that file's row of
// the window; each file's decision a row; the caption in the window; the
// batch started in DOSBox and followed from the window until it ends;
// drive C: and the rest as every front end on this host has them. Each
// window system supplies the few calls below that reach its window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "desktop/result_rows.h"
#include "host/drop_report.h"
#include "host/host_platform.h"
#include "host/platform_settings.h"

namespace vorlanx {

class WindowPlatform : public HostPlatform {
 public:
  explicit WindowPlatform(PlatformSettings settings);

  // The settings of the run, read when a batch starts (whether originals
  // are deleted decides how its end is read).
  void FollowSettings(const Settings& settings) { settings_in_force_ = &settings; }
  bool ChecksConversions() override { return settings_.verify; }

  // While a dropped file is handled (from its beginning to its decision), a
  // message that does not stop the drop becomes the reason in the file's
  // row; every other message is a box. A fatal message and the error that
  // repeats it are boxes.
  void ShowMessage(const std::string& title, const std::string& text, Severity severity) override;
  void SetCaption(const std::string& caption) override;
  void FileBegins(const std::string& dropped) override;
  void ReportDecision(const FileDecision& decision) override;
  // Starts the batch and, once it runs, follows it from the window: how
  // far it is, then what became of each archive, the caption and a
  // notification.
  BatchStart StartBatch() override;

  // The files a drop of `dropped` brings in, in its order: a folder's
  // files under it in name order (a folder that cannot be read gets a row
  // of its own), anything else as it is. On the drop's thread.
  std::vector<std::string> FilesOfDrop(const std::vector<std::string>& dropped);

  // True while a started batch is followed.
  bool Following() const { return watch_ != nullptr; }

 protected:
  // How often a running batch is looked at.
  static constexpr std::chrono::milliseconds kLookEvery{250};

  // What the platform needs of its window. A box and the caption may be
  // asked for from the drop's thread; the rest is asked for on the
  // window's.
  virtual void Box(const std::string& title, const std::string& text, Severity severity) = 0;
  virtual void Caption(const std::string& caption) = 0;
  // The rows the drop's worker hands the window, and their taking.
  virtual DropFeed& Feed() = 0;
  virtual void TakeFeed() = 0;
  // The line under the rows that tells how far the batch is, and the rows
  // of a batch's archives told what became of them.
  virtual void BatchLine(const std::string& text) = 0;
  virtual void BatchEnd(unsigned batch, const DriveBefore& before,
                        const std::vector<ArchiveResult>& results) = 0;
  // Runs `f` on the window's thread, later.
  virtual void OnWindowThread(std::function<void()> f) = 0;
  // Calls Look every kLookEvery on the window's thread, until it stops.
  virtual void StartLooking() = 0;
  virtual void StopLooking() = 0;
  // Tells the desktop's notification service, where there is one, that
  // the batch has ended.
  virtual void Notify(const std::string& title, const std::string& text) {
    (void)title;
    (void)text;
  }

  // Every tick: how far the batch is, or its end.
  void Look();

 private:
  // A batch being followed.
  struct Watch {
    Runner runner;                                // DOSBox, reaped here
    std::vector<FileDecision> archives;           // its archives, in order
    DriveBefore before;                           // the drive before it started
    bool originals_deleted = true;                // DELETE FILES, as it started
    unsigned batch = 0;                           // the window's number of its drop
    std::chrono::steady_clock::time_point start;  // when it started
  };
  void BeginWatch(std::shared_ptr<Watch> watch);
  // The batch has ended with `status` (-1: killed): its copy goes, and the
  // window tells what became of its archives.
  void EndWatch(int status);

  PlatformSettings settings_;                    // drive, DOS path and runner program
  const Settings* settings_in_force_ = nullptr;  // the run's settings
  std::string caption_;                          // the caption the run set
  FileRows rows_;                                // the dropped file in hand, on the drop's thread

  // Following the batch, on the window's thread.
  HostFileSystem watch_files_;    // drive C:, apart from the drop's
  std::shared_ptr<Watch> watch_;  // the batch followed, or none
};

}  // namespace vorlanx
