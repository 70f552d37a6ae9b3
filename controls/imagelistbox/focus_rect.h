#pragma once

class QPainter;
class QRect;

namespace kv {

// The dotted focus rectangle of the classic list boxes: every other pixel of
// the rectangle's border is inverted, so it shows on any background and a
// second call over the same rectangle takes it away again.
void DrawFocusRect(QPainter& painter, const QRect& rect);

}  // namespace kv
