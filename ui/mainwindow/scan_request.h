#pragma once
// The scan request (WM_SCANREQUEST): the schedule and the download-folder
// watch ask the main window for a scan by posting this event to it; the
// window runs the request when it reaches the event in its queue, so a
// request never interrupts the work that posted it.

#include <QEvent>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace kv {

// The list whose entries a request scans.
enum class ScanRequestList {
  Resources,        // imgLBox2, the schedule's list
  DownloadFolders,  // imgLBox3, internet mode's list
  NamedPaths,       // the paths a start of the program named, carried by the request
};

class ScanRequestEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 112);

  // `index`: the entry to scan, or a negative value for every entry.
  ScanRequestEvent(int index, ScanRequestList list) : QEvent(kType), index_(index), list_(list) {}
  // Every one of `paths` (absolute), as one run.
  explicit ScanRequestEvent(std::vector<std::string> paths)
      : QEvent(kType), index_(-1), list_(ScanRequestList::NamedPaths), paths_(std::move(paths)) {}

  int Index() const { return index_; }
  ScanRequestList List() const { return list_; }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  int index_;
  ScanRequestList list_;
  std::vector<std::string> paths_;
};

// Posts a request to `window`, to be handled after the events before it.
void PostScanRequest(QObject& window, int index, ScanRequestList list);
void PostScanRequest(QObject& window, std::vector<std::string> paths);

// The requests that reached the window while it was busy, kept until it is
// free. An equal request (same list, same entry) that is already waiting is
// not kept twice: the scan it asks for has not begun, so it will see the same
// changes.
class WaitingScanRequests {
 public:
  void Add(int index, ScanRequestList list, const std::vector<std::string>& paths = {});
  // Posts every waiting request to `window` in the order they came, and
  // forgets them.
  void PostAll(QObject& window);
  void Clear() { waiting_.clear(); }
  std::size_t size() const { return waiting_.size(); }

 private:
  struct Waiting {
    int Index;
    ScanRequestList List;
    std::vector<std::string> Paths;
    bool operator==(const Waiting&) const = default;
  };
  std::vector<Waiting> waiting_;
};

}  // namespace kv
