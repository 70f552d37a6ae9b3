#include "ui/desktopnotice/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kv {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kApplicationName = QStringLiteral("Karvelon antivirus");
// The menu entry's name, so the desktop shows the program's icon and name.
const QString kDesktopEntry = QStringLiteral("karvelon");
// Let the service choose how long the notification stays.
constexpr int kServiceDefaultExpiry = -1;

QDBusConnection ConnectionTo(const QString& address) {
  if (address.isEmpty()) return QDBusConnection::sessionBus();
  // One connection per address, kept for the program's life as the session
  // bus is; a failed one is dropped so that a later notice tries again.
  const QString name = QStringLiteral("karvelon-notices ") + address;
  QDBusConnection connection = QDBusConnection::connectToBus(address, name);
  if (!connection.isConnected()) QDBusConnection::disconnectFromBus(name);
  return connection;
}

void SendNotification(QDBusConnection connection, const QString& summary, const QString& body) {
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
  notify << kApplicationName << uint(0) << QStringLiteral("karvelon") << summary << body << QStringList() << hints
         << kServiceDefaultExpiry;
  // The reply (the notification's number) is of no use: nothing waits for it.
  connection.asyncCall(notify, DesktopNotifier::kCallTimeoutMilliseconds);
}

}  // namespace

DesktopNotifier::DesktopNotifier(QString busAddress) : busAddress_(std::move(busAddress)) {}

bool DesktopNotifier::Notify(const QString& summary, const QString& body) const {
  QDBusConnection connection = ConnectionTo(busAddress_);
  if (!connection.isConnected()) return false;

  const QDBusMessage ask =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(ask, kCallTimeoutMilliseconds));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [connection, summary, body](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QStringList> capabilities = *call;
    // An error (no service on the bus, no answer in time): no notification.
    if (capabilities.isError()) return;
    const bool readsMarkup = capabilities.value().contains(QStringLiteral("body-markup"));
    SendNotification(connection, summary, readsMarkup ? body.toHtmlEscaped() : body);
  });
  return true;
}

}  // namespace kv
