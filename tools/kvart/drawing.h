#pragma once

// Shared pieces of the artwork: canvases, gradients, the shield and the
// scanner rings. Every picture family is built from these, which keeps the
// look consistent and each family's own code short.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace kv::art {

// An opaque canvas of the given colour (32-bit RGB, no alpha channel).
QImage NewCanvas(int width, int height, QColor fill);

// A canvas with a transparent background, for icons.
QImage NewTransparentCanvas(int width, int height);

// A painter with antialiasing on, the way every picture is drawn.
void PrepareSmoothPainter(QPainter& painter);

// Linear blend of two colours; t = 0 gives a, t = 1 gives b.
QColor Mix(QColor a, QColor b, double t);

// The same colour with another opacity (0 to 255).
QColor WithAlpha(QColor colour, int alpha);

// Fills the rectangle with a gradient running from `from` to `to` along the
// line between the two points.
void FillGradient(QPainter& painter, const QRectF& area, QPointF start, QColor from, QPointF end, QColor to);

// The shield outline that fills the box: a gently arched top, straight upper
// sides and curved lower sides meeting in a point.
QPainterPath ShieldPath(const QRectF& box);

struct ShieldLook {
  QColor top;
  QColor bottom;
  QColor rim;
  double rimWidth;
};

// A filled shield with its rim and a thin inner highlight.
void DrawShield(QPainter& painter, const QRectF& box, const ShieldLook& look);

// The scanner mark: concentric rings with a sweeping sector, inside the circle
// that fits the box. `sweepDegrees` is where the sector's leading edge points.
void DrawScannerMark(QPainter& painter, const QRectF& box, QColor colour, double sweepDegrees);

// The product logo: a navy shield with a white rim carrying the scanner mark.
void DrawLogo(QPainter& painter, const QRectF& box);

// The centre of the logo's scanner mark, where its signal starts.
QPointF LogoScannerCentre(const QRectF& box);

// Concentric circles spreading from a point and fading outwards, like the
// scanner's signal; quiet watermarks on backgrounds and around the logo. With
// `arcDegrees` below 360 only arcs of that span are drawn, facing right.
void DrawWaves(QPainter& painter, QPointF centre, double firstRadius, double spacing, int count, QColor colour,
               double penWidth, double arcDegrees = 360);

// A check mark and a cross filling the box, with round ends.
void DrawCheck(QPainter& painter, const QRectF& box, QColor colour, double penWidth);
void DrawCross(QPainter& painter, const QRectF& box, QColor colour, double penWidth);

}  // namespace kv::art
