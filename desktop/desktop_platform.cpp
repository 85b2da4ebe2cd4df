/*
 * Hands what the base class reports on to the Qt window, uses a timer on the window's thread to
 * call Look() repeatedly, and sends desktop notifications over the session bus.
 */
#include "desktop/desktop_platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <cstdlib>

namespace vorlanx {
namespace {

QString Text(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The base is constructed before window_, so FileSystem() can already be handed to it here.
DesktopPlatform::DesktopPlatform(PlatformSettings settings)
    : WindowPlatform(std::move(settings)), window_(FileSystem()) {
  watch_timer_.setInterval(static_cast<int>(kLookEvery.count()));
  QObject::connect(&watch_timer_, &QTimer::timeout, [this] { Look(); });
}

// Called off the window's thread, this blocks until the box is closed, so that thread must not be
// waiting for the caller.
void DesktopPlatform::Box(const std::string& title, const std::string& text, Severity severity) {
  window_.ShowMessage(title, text, severity);
}

void DesktopPlatform::Caption(const std::string& caption) {
  window_.SetCaption(caption);
}

void DesktopPlatform::BatchLine(const std::string& text) {
  window_.View().SetBatchLine(text);
}

void DesktopPlatform::BatchEnd(unsigned batch, const DriveBefore& before,
                               const std::vector<ArchiveResult>& results) {
  window_.View().SetEnd(batch, before, results);
}

void DesktopPlatform::OnWindowThread(std::function<void()> f) {
  // Queued even when called on the window's thread: f runs only after control returns to the event
  // loop, and is dropped if the timer is destroyed first.
  QMetaObject::invokeMethod(&watch_timer_, std::move(f), Qt::QueuedConnection);
}

void DesktopPlatform::Notify(const std::string& title, const std::string& text) {
  // Only a session bus that is there: none is started for this.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus || !QDBusConnection::sessionBus().isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                     "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  // The D-Bus signature fixes the order and types: 0u must stay unsigned and replaces no earlier
  // notification, -1 leaves the display time to the service.
  call << QString("Vorlanx") << 0u << QString("vorlanx") << Text(title) << Text(text)
       << QStringList() << QVariantMap() << -1;
  // Sent without waiting for an answer: a slow service never holds the window.
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

}  // namespace vorlanx
