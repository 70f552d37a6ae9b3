#pragma once
// The scan request (WM_SCANREQUEST): the schedule and the download-folder
// watch ask the main window for a scan by posting this event to it; the
// window runs the request when it reaches the event in its queue, so a
// request never interrupts the work that posted it.

#include <QEvent>
#include <utility>
#include <vector>

class QObject;

namespace kv {

// The list whose entries a request scans.
enum class ScanRequestList {
  Resources,        // imgLBox2, the schedule's list
  DownloadFolders,  // imgLBox3, internet mode's list
};

class ScanRequestEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 112);

  // `index`: the entry to scan, or a negative value for every entry.
  ScanRequestEvent(int index, ScanRequestList list) : QEvent(kType), index_(index), list_(list) {}

  int Index() const { return index_; }
  ScanRequestList List() const { return list_; }

 private:
  int index_;
  ScanRequestList list_;
};

// Posts a request to `window`, to be handled after the events before it.
void PostScanRequest(QObject& window, int index, ScanRequestList list);

// The requests that reached the window while it was busy, kept until it is
// free. An equal request (same list, same entry) that is already waiting is
// not kept twice: the scan it asks for has not begun, so it will see the same
// changes.
class WaitingScanRequests {
 public:
  void Add(int index, ScanRequestList list);
  // Posts every waiting request to `window` in the order they came, and
  // forgets them.
  void PostAll(QObject& window);
  void Clear() { waiting_.clear(); }
  std::size_t size() const { return waiting_.size(); }

 private:
  std::vector<std::pair<int, ScanRequestList>> waiting_;
};

}  // namespace kv
