#pragma once
// A desktop notification service of the tests' own on a private session bus:
// a dbus-daemon started with a configuration written here, and on it an
// object that answers as org.freedesktop.Notifications does and records the
// notifications it receives. No test reaches the desktop's own bus.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <string>
#include <vector>

namespace kv::test {

// A dbus-daemon of the test's own, ended with the object.
class PrivateBus {
 public:
  // `folder`: where the bus's configuration file is written.
  explicit PrivateBus(const std::string& folder);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The bus's address; empty when the daemon did not start (see Error()).
  const QString& Address() const { return address_; }
  const QString& Error() const { return error_; }

 private:
  QProcess daemon_;
  QString address_;
  QString error_;
};

struct ReceivedNotice {
  QString Application;
  QString Summary;
  QString Body;
  QVariantMap Hints;
};

// The service. With `answers` off it takes the calls and never replies, as a
// service that hangs would.
class NotificationService : public QDBusVirtualObject {
 public:
  NotificationService(const QString& busAddress, QStringList capabilities, bool answers = true);
  ~NotificationService() override;

  bool Registered() const { return registered_; }
  // Lets the events run until a notification came or `milliseconds` passed.
  bool WaitForNotice(int milliseconds);

  std::vector<ReceivedNotice> notices;
  QStringList calls;  // member names, in order

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QString connectionName_;
  QStringList capabilities_;
  bool answers_;
  bool registered_ = false;
};

// Lets the events run for `milliseconds`.
void RunEventsFor(int milliseconds);

}  // namespace kv::test
