/*
 * Draws a dotted frame by inverting alternate border pixels in difference mode, and leaves the
 * painter's state as it found it.
 */
#include "controls/imagelistbox/focus_rect.h"

#include <QPainter>
#include <QPolygon>
#include <QRect>

namespace kv {

void DrawFocusRect(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  const int left = rect.left();
  const int top = rect.top();
  const int right = rect.right();
  const int bottom = rect.bottom();

  // Each border pixel is listed once: inverting a corner twice would erase it.
  QPolygon dots;
  auto addDot = [&](int x, int y) {
    // The pattern follows the parity of the distance from the top-left corner. (left, top) is
    // drawn, (left+1, top) is skipped, and (left+1, top+1) is drawn.
    if ((x - left + y - top) % 2 == 0) dots << QPoint(x, y);
  };
  for (int x = left; x <= right; ++x) {
    addDot(x, top);
    // A rectangle one pixel high would list its row twice without this check. The same holds for
    // the column check below.
    if (bottom != top) addDot(x, bottom);
  }
  for (int y = top + 1; y < bottom; ++y) {
    addDot(left, y);
    if (right != left) addDot(right, y);
  }

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  // A width-0 white pen in difference mode flips each point to its complement, one pixel per
  // point.
  painter.setPen(QPen(Qt::white, 0));
  painter.drawPoints(dots);
  painter.restore();
}

}  // namespace kv
