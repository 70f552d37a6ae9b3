#pragma once

// The two animations. Frames are opaque, because they are drawn one over the
// other on the same paint box without clearing it, and each loop closes on
// itself: the frame after the last is the first again.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

namespace kv::art {

// The log viewer's earth, turning once over the loop; it sits on the black
// band of that window, in a paint box 67 by 56 pixels.
inline constexpr int kGlobeFrames = 35;
inline constexpr QSize kGlobeFrameSize{67, 56};
QImage GlobeFrame(int frame);  // frame 0 to kGlobeFrames - 1

// The action window's scanner beam sweeping a page down and back up.
inline constexpr int kActionFrames = 30;
inline constexpr QSize kActionFrameSize{64, 64};
QImage ActionFrame(int frame);  // frame 0 to kActionFrames - 1

// The earth seen from a little above its equator, lit from the upper left,
// with a thin glow around it, on a plain background. `spinDegrees` turns it
// eastwards.
QImage RenderGlobe(QSize size, QPointF centre, double radius, double spinDegrees, QColor background);

}  // namespace kv::art
