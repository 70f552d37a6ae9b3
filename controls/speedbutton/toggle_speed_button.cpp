#include "controls/speedbutton/toggle_speed_button.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace kv {
namespace {

const QColor kFace(192, 192, 192);
const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kDarkShadow(0, 0, 0);
const QColor kMarkOn(0, 0, 128);

// Two-pixel bevel: `outerLight`/`innerLight` on the top and left edges,
// `outerDark`/`innerDark` on the bottom and right edges.
void DrawBevel(QPainter& painter, QRect rect, QColor outerLight, QColor outerDark, QColor innerLight,
               QColor innerDark) {
  for (auto [light, dark] : {std::pair{outerLight, outerDark}, std::pair{innerLight, innerDark}}) {
    painter.setPen(light);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(dark);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
  }
}

// The face of a button that is down: a checkerboard of white and silver.
QBrush DitheredFace() {
  QImage pattern(2, 2, QImage::Format_RGB32);
  pattern.setPixel(0, 0, kHighlight.rgb());
  pattern.setPixel(1, 1, kHighlight.rgb());
  pattern.setPixel(1, 0, kFace.rgb());
  pattern.setPixel(0, 1, kFace.rgb());
  return QBrush(pattern);
}

}  // namespace

ToggleSpeedButton::ToggleSpeedButton(QWidget* parent) : QToolButton(parent) {
  setCheckable(true);
  setAutoRaise(false);
}

QSize ToggleSpeedButton::sizeHint() const { return {22, 22}; }

void ToggleSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool down = isChecked() || isDown();
  const QRect area = rect();

  painter.fillRect(area.adjusted(2, 2, -2, -2), down ? DitheredFace() : QBrush(kFace));
  if (down)
    DrawBevel(painter, area, kShadow, kHighlight, kDarkShadow, kFace);
  else
    DrawBevel(painter, area, kHighlight, kDarkShadow, kFace, kShadow);

  // The mark moves one pixel down and right when the button is down, as a
  // pressed caption does.
  const int side = std::max(4, std::min(area.width(), area.height()) / 2 - 1);
  QRect mark(0, 0, side, side);
  mark.moveCenter(area.center() + (down ? QPoint(1, 1) : QPoint()));
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (isChecked()) {
    painter.setPen(isEnabled() ? kMarkOn : kShadow);
    painter.setBrush(isEnabled() ? kMarkOn : kShadow);
  } else {
    painter.setPen(kShadow);
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawEllipse(mark);

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = area.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace kv
