/*
 * Keeps one picture and paints it unscaled at the top left; a null picture paints nothing.
 */
#include "ui/actions/frame_box.h"

#include <QPainter>

namespace kv {

FrameBox::FrameBox(QWidget* parent) : QWidget(parent) {}

void FrameBox::setFrame(const QPixmap& frame) {
  frame_ = frame;
  update();
}

void FrameBox::paintEvent(QPaintEvent*) {
  if (frame_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, frame_);
}

}  // namespace kv
