#include "ui/mainwindow/scan_event_pump.h"

#include <QCoreApplication>
#include <QEvent>

namespace kv {

void ScanEventPump::operator()() {
  ++callsSinceFullRound_;
  const bool due = !sinceFullRound_.isValid() || callsSinceFullRound_ >= kEveryCalls ||
                   sinceFullRound_.elapsed() >= kSliceMilliseconds;
  if (!due) {
    // Queued calls only: a scan it starts or stops sees them at this entry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return;
  }
  QCoreApplication::processEvents();
  sinceFullRound_.start();
  callsSinceFullRound_ = 0;
}

}  // namespace kv
