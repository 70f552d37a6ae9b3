#include "ui/mainwindow/scan_request.h"

#include <QCoreApplication>
#include <algorithm>

namespace kv {

void PostScanRequest(QObject& window, int index, ScanRequestList list) {
  QCoreApplication::postEvent(&window, new ScanRequestEvent(index, list));
}

void WaitingScanRequests::Add(int index, ScanRequestList list) {
  const std::pair<int, ScanRequestList> request{index < 0 ? -1 : index, list};
  if (std::find(waiting_.begin(), waiting_.end(), request) == waiting_.end()) waiting_.push_back(request);
}

void WaitingScanRequests::PostAll(QObject& window) {
  for (const auto& [index, list] : waiting_) PostScanRequest(window, index, list);
  waiting_.clear();
}

}  // namespace kv
