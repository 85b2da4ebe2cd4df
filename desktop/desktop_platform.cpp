#include "desktop/desktop_platform.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>

#include "host/dosbox.h"
#include "host/folder_walk.h"

namespace vorlanx {
namespace {

// How often a running batch is looked at.
constexpr int kLookEveryMs = 250;

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

DesktopPlatform::DesktopPlatform(PlatformSettings settings)
    : HostPlatform(settings.drive_c),
      settings_(std::move(settings)),
      window_(FileSystem()),
      watch_files_(settings_.drive_c) {
  SetDosPrograms(settings_.dos_path, DosToolsDir());
  watch_timer_.setInterval(kLookEveryMs);
  QObject::connect(&watch_timer_, &QTimer::timeout, [this] { Look(); });
}

void DesktopPlatform::ShowMessage(const std::string& title, const std::string& text,
                                  Severity severity) {
  if (!rows_.TakesMessage(text, severity)) window_.ShowMessage(title, text, severity);
}

void DesktopPlatform::SetCaption(const std::string& caption) {
  caption_ = caption;
  window_.SetCaption(caption);
}

void DesktopPlatform::FileBegins(const std::string& dropped) {
  rows_.Begins(dropped);
}

void DesktopPlatform::ReportDecision(const FileDecision& decision) {
  rows_.Decided(decision, window_.Feed());
}

std::vector<std::string> DesktopPlatform::FilesOfDrop(const std::vector<std::string>& dropped) {
  std::vector<std::string> files;
  for (const std::string& path : dropped) {
    // A link is no folder to walk: the drop refuses it with its reason.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      files.push_back(path);
      continue;
    }
    FolderFiles under = FilesUnder(path, {});
    for (std::string& problem : under.problems) {
      window_.Feed().Push({path, {}, "skipped: " + problem, Outcome::kSkipped}, false);
    }
    files.insert(files.end(), std::make_move_iterator(under.files.begin()),
                 std::make_move_iterator(under.files.end()));
  }
  window_.Feed().total = files.size();
  return files;
}

BatchStart DesktopPlatform::StartBatch() {
  auto watch = std::make_shared<Watch>();
  watch->archives = rows_.TakeArchives(window_.Feed().batch);
  watch->before = LookBeforeTheBatch(FileSystem(), watch->archives);
  watch->originals_deleted = settings_in_force_ ? settings_in_force_->delete_originals : true;
  watch->batch = window_.Feed().batch;
  const BatchStart start = StartBatchInDosbox(settings_.runner_program);
  if (start.outcome != BatchStart::Outcome::kStarted) return start;
  watch->runner = HandOverRunner();
  watch->start = std::chrono::steady_clock::now();
  QMetaObject::invokeMethod(
      &watch_timer_, [this, watch] { BeginWatch(watch); }, Qt::QueuedConnection);
  return start;
}

void DesktopPlatform::BeginWatch(std::shared_ptr<Watch> watch) {
  // A batch followed before has ended, or this one could not have taken
  // the lock: its end is told first.
  if (watch_) EndWatch(WaitBatch(watch_->runner.pid));
  window_.TakeFeed();
  watch_ = std::move(watch);
  window_.View().SetBatchLine(ProgressLine(0, watch_->archives, 0));
  watch_timer_.start();
}

void DesktopPlatform::Look() {
  if (!watch_) return;
  int status = -1;
  if (BatchEnded(watch_->runner.pid, &status)) {
    EndWatch(status);
    return;
  }
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::steady_clock::now() - watch_->start)
                                             .count());
  window_.View().SetBatchLine(
      ProgressLine(ArchiveInProgress(watch_files_, watch_->archives), watch_->archives, seconds));
}

void DesktopPlatform::EndWatch(int status) {
  watch_timer_.stop();
  const std::shared_ptr<Watch> ended = std::move(watch_);
  watch_.reset();
  RemoveBatchCopy(ended->runner.batch_copy);
  const std::vector<ArchiveResult> results =
      ReadEndResult(watch_files_, ended->before, ended->originals_deleted, settings_.verify);
  DateVerifiedArchives(watch_files_, ended->before, results);
  window_.TakeFeed();
  window_.View().SetEnd(ended->batch, ended->before, results);
  window_.View().SetBatchLine(BatchEndLine(results, status));
  const std::string counts = BatchEndCounts(results);
  window_.SetCaption(caption_ + " - " + counts);
  Notify("Vorlanx: the batch has ended", counts);
}

void DesktopPlatform::Notify(const std::string& title, const std::string& text) {
  // Only a session bus that is there: none is started for this.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus || !QDBusConnection::sessionBus().isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                     "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  call << QString("Vorlanx") << 0u << QString("vorlanx") << Text(title) << Text(text)
       << QStringList() << QVariantMap() << -1;
  // Sent without waiting for an answer: a slow service never holds the window.
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

}  // namespace vorlanx
