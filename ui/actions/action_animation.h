#pragma once

#include <QPixmap>

namespace kv {

// The scanner beam in the corner of every action window. All action windows
// of the program step one counter, which the program owns once: each
// window's animation timer advances it and shows the frame it names.
class ActionAnimation {
 public:
  static constexpr int kFrameCount = 30;
  // Frames are the pictures named "331" to "360".
  static constexpr int kFirstPicture = 331;

  // 0 before the first step, then 1 to 30.
  int Counter() const { return counter_; }

  // One step: the counter goes round 1 to 30. Returns the new counter.
  int Tick();

  // The picture of frame `counter` (1 to 30), loaded from the program's
  // pictures; null when it is missing.
  static QPixmap FramePicture(int counter);

 private:
  int counter_ = 0;
};

}  // namespace kv
