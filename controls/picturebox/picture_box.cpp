/*
 * PictureBox paints its stored pixmap either scaled over its whole rectangle or unscaled from its
 * top left, and repaints when a new one is set. DecorationShape is a sibling of its target: it
 * filters the target's move and resize events and takes the target's geometry, grown by the margin
 * on each side.
 */
#include "controls/picturebox/picture_box.h"

#include <QEvent>
#include <QPainter>

namespace kv {

PictureBox::PictureBox(Placement placement, QWidget* parent) : QWidget(parent), placement_(placement) {
  setAutoFillBackground(true);
}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  if (placement_ == Placement::Stretched)
    painter.drawPixmap(rect(), picture_);
  else
    painter.drawPixmap(0, 0, picture_);
}

DecorationShape::DecorationShape(QWidget* target, QColor fill, QColor frame, int margin)
    : QWidget(target->parentWidget()), target_(target), fill_(fill), frame_(frame), margin_(margin) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  target->installEventFilter(this);
  FollowTarget();
  lower();
}

void DecorationShape::FollowTarget() {
  if (target_) setGeometry(target_->geometry().adjusted(-margin_, -margin_, margin_, margin_));
}

bool DecorationShape::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) FollowTarget();
  return QWidget::eventFilter(watched, event);
}

void DecorationShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(frame_);
  painter.setBrush(fill_);
  // The rect is shrunk by one so that the frame's right and bottom edges fall inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kv
