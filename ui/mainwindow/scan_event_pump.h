#pragma once
// The event pump a scan from the window calls before every directory entry
// and after every decoded archive window. A full round of events costs far
// more than scanning a small file: each file changes the status line, and a
// full round then lays out and repaints it. So a full round (input, timers,
// painting) runs when kSliceMilliseconds have passed since the last one, and
// at least every kEveryCalls calls; every other call only delivers the queued
// calls posted to the window's thread (QMetaObject::invokeMethod, queued
// signals), which returns at once when there are none. The window still
// repaints about a hundred times a second, and a click on Stop is handled
// within a slice.

#include <QElapsedTimer>

namespace kv {

class ScanEventPump {
 public:
  static constexpr int kSliceMilliseconds = 10;
  static constexpr int kEveryCalls = 1024;

  void operator()();

 private:
  QElapsedTimer sinceFullRound_;  // invalid until the first round
  int callsSinceFullRound_ = 0;
};

}  // namespace kv
