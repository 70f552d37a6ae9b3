/*
 * Runs a private D-Bus session bus and a fake desktop notification service on it for the window
 * tests. PrivateBus writes a bus configuration into the given folder, starts dbus-daemon with it,
 * and keeps the address the daemon prints. NotificationService connects to that address, serves
 * the notifications path and claims the notifications name. It records each call's member name in
 * `calls` and each well-formed Notify in `notices`, and answers only when asked to. WaitForNotice
 * and RunEventsFor keep the event loop running so that incoming calls get handled while a test
 * waits.
 */
#include "tests/window/notification_service.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QThread>

#include <fstream>

namespace kv::test {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A session bus that anyone on this machine's test may use, listening on an
// abstract socket of its own, with no services to start on demand.
constexpr const char* kBusConfiguration = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One limit used three times: for the daemon to start, for it to print its address, and for it to
// end after terminate.
constexpr int kStartMilliseconds = 10000;

}  // namespace

// With --print-address the daemon writes its address as one line on stdout, and this waits up to
// the limit for that line; on failure error_ says why and address_ stays empty.
PrivateBus::PrivateBus(const std::string& folder) {
  const std::string configuration = folder + "/bus.conf";
  std::ofstream(configuration) << kBusConfiguration;
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--config-file=") + QString::fromStdString(configuration),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  daemon_.start();
  if (!daemon_.waitForStarted(kStartMilliseconds)) {
    error_ = QStringLiteral("dbus-daemon did not start (Debian package dbus-daemon): ") + daemon_.errorString();
    return;
  }
  QElapsedTimer waited;
  waited.start();
  while (!daemon_.canReadLine() && waited.elapsed() < kStartMilliseconds) daemon_.waitForReadyRead(100);
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  if (address_.isEmpty()) error_ = QStringLiteral("dbus-daemon gave no address: ") + daemon_.readAllStandardError();
}

// A polite terminate comes first, then kill if the daemon outlasts the limit; the last wait reaps
// the process either way.
PrivateBus::~PrivateBus() {
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(kStartMilliseconds)) daemon_.kill();
  daemon_.waitForFinished();
}

// The connection name carries the bus address, so the destructor can find the connection again by
// name; registered_ is false as soon as any step fails.
NotificationService::NotificationService(const QString& busAddress, QStringList capabilities, bool answers)
    : connectionName_(QStringLiteral("test notification service ") + busAddress),
      capabilities_(std::move(capabilities)),
      answers_(answers) {
  QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connectionName_);
  registered_ = bus.isConnected() && bus.registerVirtualObject(kPath, this) && bus.registerService(kService);
}

NotificationService::~NotificationService() {
  QDBusConnection bus(connectionName_);
  bus.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(connectionName_);
}

QString NotificationService::introspect(const QString&) const { return {}; }

// Other interfaces return false. With answers_ false the call is still recorded but gets no reply,
// so the caller waits until its own timeout.
bool NotificationService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.interface() != kService) return false;
  calls << message.member();
  if (message.member() == QStringLiteral("Notify")) {
    const QList<QVariant> arguments = message.arguments();
    // Notify takes eight arguments, of which this keeps the application (0), summary (3), body (4)
    // and hints (6).
    if (arguments.size() == 8) {
      notices.push_back({arguments[0].toString(), arguments[3].toString(), arguments[4].toString(),
                         qdbus_cast<QVariantMap>(arguments[6])});
    }
    // The reply's id is the notice count, 1 for the first.
    if (answers_) connection.send(message.createReply(QVariant::fromValue(uint(notices.size()))));
    return true;
  }
  if (message.member() == QStringLiteral("GetCapabilities")) {
    if (answers_) connection.send(message.createReply(QVariant::fromValue(capabilities_)));
    return true;
  }
  return false;
}

// Returns true as soon as one notice is recorded, or false once the time has run out.
bool NotificationService::WaitForNotice(int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (notices.empty() && waited.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return !notices.empty();
}

// Unlike WaitForNotice, this always runs for the full time, which gives late calls a chance to
// arrive.
void RunEventsFor(int milliseconds) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace kv::test
