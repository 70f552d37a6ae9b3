/*
 * Repaints on each FrameChanged of the shared animation and draws the current frame unscaled at
 * the top left; a destroyed animation or a null frame leaves the widget unpainted.
 */
#include "ui/logviewer/animation_box.h"

#include <QPainter>

#include "ui/logviewer/log_viewer.h"

namespace kv {

AnimationBox::AnimationBox(ViewerAnimation* animation, QWidget* parent) : QWidget(parent), animation_(animation) {
  if (animation) connect(animation, &ViewerAnimation::FrameChanged, this, qOverload<>(&QWidget::update));
}

void AnimationBox::paintEvent(QPaintEvent*) {
  if (!animation_) return;
  const QPixmap frame = animation_->CurrentFrame();
  if (frame.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, frame);
}

}  // namespace kv
