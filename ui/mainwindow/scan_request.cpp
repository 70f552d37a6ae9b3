/*
 * Posts scan request events to the main window, and holds the requests that arrive while it is
 * busy, without repeats, until they are posted again in arrival order.
 */
#include "ui/mainwindow/scan_request.h"

#include <QCoreApplication>
#include <algorithm>

namespace kv {

void PostScanRequest(QObject& window, int index, ScanRequestList list) {
  QCoreApplication::postEvent(&window, new ScanRequestEvent(index, list));
}

void PostScanRequest(QObject& window, std::vector<std::string> paths) {
  QCoreApplication::postEvent(&window, new ScanRequestEvent(std::move(paths)));
}

void WaitingScanRequests::Add(int index, ScanRequestList list, const std::vector<std::string>& paths) {
  // Every negative index becomes -1, so two requests for all entries of one list compare equal
  // whatever negative value they carried.
  Waiting request{index < 0 ? -1 : index, list, paths};
  if (std::find(waiting_.begin(), waiting_.end(), request) == waiting_.end()) waiting_.push_back(std::move(request));
}

void WaitingScanRequests::PostAll(QObject& window) {
  for (Waiting& request : waiting_) {
    if (request.List == ScanRequestList::NamedPaths)
      PostScanRequest(window, std::move(request.Paths));
    else
      PostScanRequest(window, request.Index, request.List);
  }
  // The paths were moved out in the loop, so the emptied entries must go.
  waiting_.clear();
}

}  // namespace kv
