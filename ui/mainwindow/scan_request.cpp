#include "ui/mainwindow/scan_request.h"

#include <QCoreApplication>

namespace kv {

void PostScanRequest(QObject& window, int index, ScanRequestList list) {
  QCoreApplication::postEvent(&window, new ScanRequestEvent(index, list));
}

}  // namespace kv
