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

// The colours the list tests paint with: the list colour and the highlight,
// chosen so that no picture pixel shares them.
constexpr QRgb kListColour = qRgb(10, 20, 30);
constexpr QRgb kHighlight = qRgb(200, 0, 200);

// A frameless list box in the test colours, so that its viewport is all it shows.
void PrepareList(QAbstractScrollArea& list);

// Resizes the scroll area until its viewport has exactly the given size.
void SetViewportSize(QAbstractScrollArea& area, QSize size);

}  // namespace kv::test
