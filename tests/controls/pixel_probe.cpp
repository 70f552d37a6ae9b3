/*
 * Builds pictures whose pixels encode their own coordinates, grabs what widgets paint, and sets up
 * scroll areas with fixed colours and viewport sizes for the pixel tests.
 */
#include "tests/controls/pixel_probe.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>

namespace kv::test {

QImage CoordinatePicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, CoordinateAt(x, y));
  return image;
}

QPixmap CoordinatePixmap(int width, int height) { return QPixmap::fromImage(CoordinatePicture(width, height)); }

// x and y go straight into red and green, so they only stay distinct from 0 to 255.
QRgb CoordinateAt(int x, int y) { return qRgb(x, y, 77); }

QImage Snapshot(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void PrepareList(QAbstractScrollArea& list) {
  list.setFrameShape(QFrame::NoFrame);
  QPalette colours = list.palette();
  colours.setColor(QPalette::Base, QColor(kListColour));
  colours.setColor(QPalette::Highlight, QColor(kHighlight));
  list.setPalette(colours);
}

void SetViewportSize(QAbstractScrollArea& area, QSize size) {
  for (int attempt = 0; attempt < 3 && area.viewport()->size() != size; ++attempt) {
    // Grows or shrinks the outer widget by the viewport's shortfall. It retries because the frame
    // or scroll bars can change the viewport after a resize.
    area.resize(area.size() + (size - area.viewport()->size()));
    QApplication::processEvents();
  }
}

}  // namespace kv::test
