#include "tools/kvart/backgrounds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <numbers>

#include "tools/kvart/art_colours.h"
#include "tools/kvart/drawing.h"
#include "tools/kvart/strips.h"
#include "tools/kvart/textures.h"

namespace kv::art {

namespace {

// The window can be sized up to 648 by 465 pixels; the frame picture covers
// the largest client area so that no edge ever shows.
constexpr int kWindowWidth = 648;
constexpr int kWindowHeight = 465;
constexpr int kTitleBandHeight = 80;

// Notebook pages are stretched to fit; this is about the page's own shape.
constexpr int kPageWidth = 400;
constexpr int kPageHeight = 300;

// Tiled list backgrounds: a width of 257 gives a period of 256 for the step of
// width less one, and 240 rows divide evenly into items 12, 15, 16, 20 or 24
// pixels high, so the common item heights cut whole rows from the pattern.
constexpr int kListTileWidth = 257;
constexpr int kListTileHeight = 240;

// The report lists scroll across 1024 pixels; a picture that wide is never
// repeated across, and ten item rows of 19 pixels make the tile's height.
constexpr int kReportTileWidth = 1025;
constexpr int kReportTileHeight = 10 * kReportItemHeight;

QImage LightPage() {
  QImage image = NewCanvas(kPageWidth, kPageHeight, kPaper);
  QPainter painter(&image);
  FillGradient(painter, image.rect(), QPointF(0, 0), kWhite, QPointF(kPageWidth, kPageHeight), kSteel);
  return image;
}

void DrawShieldWatermark(QPainter& painter, const QRectF& box) {
  painter.save();
  painter.setBrush(WithAlpha(kMidBlue, 18));
  painter.setPen(QPen(WithAlpha(kWhite, 150), 2));
  painter.drawPath(ShieldPath(box));
  painter.restore();
}

// A line drawing of a globe: outline, meridians and parallels.
void DrawGlobeWatermark(QPainter& painter, QPointF centre, double radius, QColor colour) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour, 1.6));
  painter.drawEllipse(centre, radius, radius);
  for (int degrees = 30; degrees < 90; degrees += 30) {
    const double halfWidth = radius * std::cos(degrees * std::numbers::pi / 180.0);
    painter.drawEllipse(centre, halfWidth, radius);
    const double y = radius * std::sin(degrees * std::numbers::pi / 180.0);
    painter.drawLine(QPointF(centre.x() - halfWidth, centre.y() - y), QPointF(centre.x() + halfWidth, centre.y() - y));
    painter.drawLine(QPointF(centre.x() - halfWidth, centre.y() + y), QPointF(centre.x() + halfWidth, centre.y() + y));
  }
  painter.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
  painter.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
  painter.restore();
}

// A few linked nodes, the quiet sign of a network.
void DrawNetworkWatermark(QPainter& painter, QColor colour) {
  const QPointF nodes[] = {{34, 40}, {96, 26}, {150, 70}, {72, 104}, {188, 30}, {128, 140}, {40, 170}};
  const int links[][2] = {{0, 1}, {1, 2}, {0, 3}, {3, 2}, {2, 4}, {1, 4}, {3, 5}, {2, 5}, {3, 6}};
  painter.save();
  painter.setPen(QPen(colour, 1.4));
  for (const auto& link : links) painter.drawLine(nodes[link[0]], nodes[link[1]]);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (const QPointF& node : nodes) painter.drawEllipse(node, 3.5, 3.5);
  painter.restore();
}

// Two curved arrows chasing each other: the sign of an update.
void DrawRefreshWatermark(QPainter& painter, QPointF centre, double radius, QColor colour) {
  painter.save();
  const double pen = radius * 0.14;
  painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  for (int start : {20, 200}) {
    painter.drawArc(circle, start * 16, 140 * 16);
    // The head sits at the arc's end and points along its turning direction.
    const double end = (start + 140) * std::numbers::pi / 180.0;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end));
    const QPointF across(std::cos(end), -std::sin(end));
    QPainterPath head;
    head.moveTo(tip + along * pen * 1.6);
    head.lineTo(tip + across * pen * 1.3);
    head.lineTo(tip - across * pen * 1.3);
    head.closeSubpath();
    painter.fillPath(head, colour);
  }
  painter.restore();
}

}  // namespace

QImage MainWindowBackground() {
  const double w = kWindowWidth;
  const double band = kTitleBandHeight;
  QImage image = NewCanvas(kWindowWidth, kWindowHeight, kPaper);
  QPainter painter(&image);
  PrepareSmoothPainter(painter);

  FillGradient(painter, QRectF(0, band, w, kWindowHeight - band), QPointF(0, band), Mix(kPaper, kSteel, 0.15),
               QPointF(0, kWindowHeight), kSteel);
  DrawWaves(painter, QPointF(w + 30, kWindowHeight + 30), 90, 30, 10, WithAlpha(kWhite, 160), 2.0);

  // The title band: light on the left for the navy product name, navy from
  // just past a third of the width for the white "AntiVirus".
  FillGradient(painter, QRectF(0, 0, w, band), QPointF(0, 0), kWhite, QPointF(w * 0.45, 0),
               Mix(kPaper, kSteel, 0.6));
  QPainterPath navy;
  navy.moveTo(w * 0.42, 0);
  navy.lineTo(w, 0);
  navy.lineTo(w, band);
  navy.lineTo(w * 0.37, band);
  navy.closeSubpath();
  QLinearGradient navyFill(QPointF(w * 0.4, 0), QPointF(w, band));
  navyFill.setColorAt(0.0, kDeepNavy);
  navyFill.setColorAt(1.0, kInk);
  painter.fillPath(navy, navyFill);
  painter.save();
  painter.setClipPath(navy);
  DrawWaves(painter, QPointF(w - 70, band / 2), 12, 13, 8, WithAlpha(kBeam, 60), 1.4);
  painter.restore();

  painter.setPen(QPen(WithAlpha(kInk, 70), 1));
  painter.drawLine(QPointF(0, band - 0.5), QPointF(w * 0.37, band - 0.5));
  painter.setPen(QPen(kBeam, 3, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(w * 0.42, 0), QPointF(w * 0.37, band));
  painter.drawLine(QPointF(w * 0.37, band - 1.5), QPointF(w, band - 1.5));
  return image;
}

QImage DrivesPageBackground() {
  QImage image = LightPage();
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  DrawWaves(painter, QPointF(kPageWidth, kPageHeight), 40, 26, 9, WithAlpha(kWhite, 180), 3.0);
  DrawWaves(painter, QPointF(kPageWidth, kPageHeight), 53, 26, 8, WithAlpha(kMidBlue, 30), 1.2);
  DrawShieldWatermark(painter, QRectF(kPageWidth - 104, kPageHeight - 128, 82, 104));
  return image;
}

QImage InternetPageBackground() {
  QImage image = LightPage();
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  DrawGlobeWatermark(painter, QPointF(kPageWidth - 90, kPageHeight - 100), 92, WithAlpha(kMidBlue, 38));
  DrawNetworkWatermark(painter, WithAlpha(kMidBlue, 34));
  return image;
}

QImage UpdatePageBackground() {
  QImage image = LightPage();
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  DrawWaves(painter, QPointF(0, kPageHeight), 50, 28, 8, WithAlpha(kWhite, 170), 3.0);
  DrawRefreshWatermark(painter, QPointF(kPageWidth - 96, kPageHeight - 96), 62, WithAlpha(kMidBlue, 36));
  return image;
}

QImage FolderTreeBackground() {
  return WavyTexture(QSize(kListTileWidth, kListTileHeight), QSize(kListTileWidth - 1, kListTileHeight),
                     QColor(234, 239, 248), QColor(252, 253, 255),
                     {{1, 1, 0.0, 1.0}, {2, -1, 1.7, 0.6}, {3, 2, 0.4, 0.35}});
}

QImage DownloadListBackground() {
  return WavyTexture(QSize(kListTileWidth, kListTileHeight), QSize(kListTileWidth - 1, kListTileHeight),
                     QColor(224, 239, 242), QColor(247, 252, 253),
                     {{1, -1, 0.8, 1.0}, {2, 1, 2.1, 0.5}, {1, 3, 0.3, 0.3}});
}

QImage ReportBackground() {
  // Close to the list's own navy, so the strips' flat navy boxes sit quietly
  // on it; white bold text stays easy to read over every part.
  return WavyTexture(QSize(kReportTileWidth, kReportTileHeight), QSize(kReportTileWidth - 1, kReportTileHeight),
                     QColor(0, 0, 116), QColor(6, 18, 140),
                     {{2, 1, 0.0, 1.0}, {-1, 2, 1.3, 0.6}, {5, 1, 0.7, 0.25}});
}

QImage LogBackground() {
  QImage image =
      WavyTexture(QSize(kReportTileWidth, kReportTileHeight), QSize(kReportTileWidth - 1, kReportTileHeight),
                  QColor(0, 0, 108), QColor(6, 16, 136), {{1, 1, 0.5, 1.0}, {3, -1, 2.0, 0.4}});
  // A faint rule under every line and a margin before the text, as on a
  // ledger; both follow the tile's periods, so the tiling keeps them whole.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool rule = y % kReportItemHeight == kReportItemHeight - 1;
      const bool margin = x == 9;
      if (!rule && !margin) continue;
      const QColor ink = Mix(QColor(image.pixel(x, y)), kBeam, margin ? 0.30 : 0.16);
      image.setPixel(x, y, ink.rgb());
    }
  }
  return image;
}

}  // namespace kv::art
