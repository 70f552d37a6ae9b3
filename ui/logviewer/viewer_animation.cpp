/*
 * Counts the open viewer windows. The first WindowOpened loads the 35 frames and starts the shared
 * timer; the last WindowClosed stops it and drops the frames. Each tick advances the one counter
 * and emits FrameChanged, which each AnimationBox repaints on.
 */
#include "ui/logviewer/log_viewer.h"

namespace kv {

ViewerAnimation::ViewerAnimation(PictureLoader load, QObject* parent) : QObject(parent), load_(std::move(load)) {
  timer_.setInterval(kTickMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &ViewerAnimation::Tick);
}

void ViewerAnimation::WindowOpened() {
  if (openWindows_ == 0) {
    frames_.clear();
    frames_.reserve(kFrameCount);
    for (int number = 1; number <= kFrameCount; ++number) frames_.push_back(load_(QString::number(number)));
    timer_.start();
  }
  ++openWindows_;
}

void ViewerAnimation::WindowClosed() {
  if (openWindows_ == 0) return;
  if (--openWindows_ == 0) {
    timer_.stop();
    frames_.clear();
  }
}

QPixmap ViewerAnimation::CurrentFrame() const {
  if (counter_ < 1 || counter_ > frames_.size()) return {};
  return frames_[counter_ - 1];
}

void ViewerAnimation::Tick() {
  counter_ = counter_ % kFrameCount + 1;
  emit FrameChanged(counter_);
}

}  // namespace kv
