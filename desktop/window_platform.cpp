/*
 * Carries a drop from its files to the end of its batch. Folders are expanded and decisions pushed
 * to the feed; StartBatch then records the drive, starts DOSBox and passes a Watch to the window's
 * thread. There BeginWatch, Look and EndWatch share watch_, which is set only while a batch is
 * followed. The end is read from the drive against the state recorded before the start.
 */
#include "desktop/window_platform.h"

#include "host/dosbox.h"
#include "host/folder_walk.h"
#include "host/os.h"

namespace vorlanx {

// The base copies drive_c before `settings` is moved from; watch_files_ reads the member
// settings_, which is declared, and so initialised, before it.
WindowPlatform::WindowPlatform(PlatformSettings settings)
    : HostPlatform(settings.drive_c),
      settings_(std::move(settings)),
      watch_files_(settings_.drive_c) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
}

void WindowPlatform::ShowMessage(const std::string& title, const std::string& text,
                                 Severity severity) {
  if (!rows_.TakesMessage(text, severity)) Box(title, text, severity);
}

void WindowPlatform::SetCaption(const std::string& caption) {
  caption_ = caption;
  Caption(caption);
}

void WindowPlatform::FileBegins(const std::string& dropped) {
  rows_.Begins(dropped);
}

void WindowPlatform::ReportDecision(const FileDecision& decision) {
  rows_.Decided(decision, Feed());
}

std::vector<std::string> WindowPlatform::FilesOfDrop(const std::vector<std::string>& dropped) {
  std::vector<std::string> files;
  for (const std::string& path : dropped) {
    // A link is no folder to walk: the drop refuses it with its reason.
    os::FileInfo info;
    // A path that cannot be looked up also passes through unchanged, so it still gets its turn as
    // a file.
    if (!os::LinkInfo(path, info) || info.kind != os::Kind::kFolder) {
      files.push_back(path);
      continue;
    }
    FolderFiles under = FilesUnder(path, {});
    for (std::string& problem : under.problems) {
      Feed().Push({path, {}, "skipped: " + problem, Outcome::kSkipped}, false);
    }
    files.insert(files.end(), std::make_move_iterator(under.files.begin()),
                 std::make_move_iterator(under.files.end()));
  }
  // Counts files after expansion: a folder of three files and one plain file give 4. Problem rows
  // are not counted.
  Feed().total = files.size();
  return files;
}

BatchStart WindowPlatform::StartBatch() {
  auto watch = std::make_shared<Watch>();
  watch->archives = rows_.TakeArchives(Feed().batch);
  // Must come before DOSBox starts, or the batch's own changes would be in the state it is
  // compared with.
  watch->before = LookBeforeTheBatch(FileSystem(), watch->archives);
  watch->originals_deleted = settings_in_force_ ? settings_in_force_->delete_originals : true;
  watch->batch = Feed().batch;
  const BatchStart start = StartBatchInDosbox(settings_.runner_program);
  if (start.outcome != BatchStart::Outcome::kStarted) return start;
  watch->runner = HandOverRunner();
  watch->start = std::chrono::steady_clock::now();
  OnWindowThread([this, watch] { BeginWatch(watch); });
  return start;
}

void WindowPlatform::BeginWatch(std::shared_ptr<Watch> watch) {
  // A batch followed before has ended, or this one could not have taken
  // the lock: its end is told first.
  if (watch_) EndWatch(WaitBatch(watch_->runner.pid));
  TakeFeed();
  watch_ = std::move(watch);
  BatchLine(ProgressLine(0, watch_->archives, 0));
  StartLooking();
}

void WindowPlatform::Look() {
  if (!watch_) return;
  int status = -1;
  if (BatchEnded(watch_->runner.pid, &status)) {
    EndWatch(status);
    return;
  }
  // Whole seconds, rounded down: 1900 ms shows as 1.
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::steady_clock::now() - watch_->start)
                                             .count());
  BatchLine(
      ProgressLine(ArchiveInProgress(watch_files_, watch_->archives), watch_->archives, seconds));
}

void WindowPlatform::EndWatch(int status) {
  StopLooking();
  // Emptying watch_ first makes a late Look return at once, while `ended` keeps the data alive for
  // the steps below.
  const std::shared_ptr<Watch> ended = std::move(watch_);
  watch_.reset();
  RemoveBatchCopy(ended->runner.batch_copy);
  const std::vector<ArchiveResult> results =
      ReadEndResult(watch_files_, ended->before, ended->originals_deleted, settings_.verify);
  DateVerifiedArchives(watch_files_, ended->before, results);
  TakeFeed();
  BatchEnd(ended->batch, ended->before, results);
  BatchLine(BatchEndLine(results, status));
  const std::string counts = BatchEndCounts(results);
  // caption_ itself stays unchanged, so a later batch's counts replace these instead of piling up.
  Caption(caption_ + " - " + counts);
  Notify("Vorlanx: the batch has ended", counts);
}

}  // namespace vorlanx
