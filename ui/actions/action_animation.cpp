/*
 * Steps the shared frame counter and loads each frame's numbered picture.
 */
#include "ui/actions/action_animation.h"

#include <QString>

namespace kv {

int ActionAnimation::Tick() {
  // Both 0 and 30 go to 1.
  counter_ = counter_ % kFrameCount + 1;
  return counter_;
}

QPixmap ActionAnimation::FramePicture(int counter) {
  const int number = kFirstPicture - 1 + counter;
  return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(number));
}

}  // namespace kv
