#pragma once

// Pictures and snapshots for checking what the controls paint, pixel by pixel.

#include <QImage>
#include <QPixmap>
#include <QSize>

class QWidget;
class QAbstractScrollArea;

namespace kv::test {

// A picture whose every pixel tells where it came from: red is x, green is y,
// blue is a fixed 77 that no widget colour shares. Sizes up to 256 pixels.
QImage CoordinatePicture(int width, int height);
QPixmap CoordinatePixmap(int width, int height);
QRgb CoordinateAt(int x, int y);

// What the widget paints, as 32-bit RGB.
QImage Snapshot(QWidget& widget);

// Resizes the scroll area until its viewport has exactly the given size.
void SetViewportSize(QAbstractScrollArea& area, QSize size);

}  // namespace kv::test
