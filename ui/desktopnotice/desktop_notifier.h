#pragma once
// A desktop notification: a message the desktop shows for a few seconds in a
// corner of the screen, through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus. The window sends one
// when a scan the user did not start finds viruses, beside its question,
// which the user may not see for a while.
//
// Nothing here waits for the desktop. The service's capabilities are asked
// first, with a short time-out, and the notification goes out only when the
// answer comes: no bus, no service or a service that does not answer means
// no notification, never a hang. The body carries a file name, which is
// escaped where the service reads markup, so a name cannot turn into a link
// or a picture.

#include <QString>

namespace kv {

class DesktopNotifier {
 public:
  // How long a call to the service may take before it counts as unanswered.
  static constexpr int kCallTimeoutMilliseconds = 2000;

  // `busAddress`: the D-Bus address of the bus the service is on; empty: the
  // session bus.
  explicit DesktopNotifier(QString busAddress = {});

  // Starts sending; false when no bus can be reached (nothing is sent).
  bool Notify(const QString& summary, const QString& body) const;

 private:
  QString busAddress_;
};

}  // namespace kv
