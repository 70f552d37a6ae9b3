/*
 * Shared drawing helpers: canvases, colour mixing, gradient fills, the shield outline, the logo,
 * rings of fading waves, and the check and cross marks. DrawLogo puts DrawShield and
 * DrawScannerMark together, and LogoScannerCentre places the mark so callers can centre other art
 * on it. Each helper that sets a pen or brush saves and restores the painter, so callers keep
 * their own state.
 */
#include "tools/kvart/drawing.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/kvart/art_colours.h"

namespace kv::art {

QImage NewCanvas(int width, int height, QColor fill) {
  // Opaque 32-bit canvas filled with one colour.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

QImage NewTransparentCanvas(int width, int height) {
  // Premultiplied alpha, cleared to transparent, for pictures that need see-through parts.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void PrepareSmoothPainter(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
}

QColor Mix(QColor a, QColor b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // Each channel, alpha included, is rounded to the nearest whole value. Black mixed with white at
  // t = 0.5 gives 127.5, rounded to 128.
  auto blend = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(blend(a.red(), b.red()), blend(a.green(), b.green()), blend(a.blue(), b.blue()),
                blend(a.alpha(), b.alpha()));
}

QColor WithAlpha(QColor colour, int alpha) {
  // Clamping lets callers pass computed alphas without checking the range.
  colour.setAlpha(std::clamp(alpha, 0, 255));
  return colour;
}

void FillGradient(QPainter& painter, const QRectF& area, QPointF start, QColor from, QPointF end, QColor to) {
  QLinearGradient gradient(start, end);
  gradient.setColorAt(0.0, from);
  gradient.setColorAt(1.0, to);
  painter.fillRect(area, gradient);
}

// Symmetric about the centre line. Shoulders sit at 13% of the height and the top edge curves up
// to an apex at the top centre. The sides are straight down to 46%, then curve in to a point at
// the bottom centre.
QPainterPath ShieldPath(const QRectF& box) {
  const double l = box.left(), t = box.top(), r = box.right(), w = box.width(), h = box.height();
  const double cx = l + w / 2;
  QPainterPath path;
  path.moveTo(l, t + 0.13 * h);
  path.cubicTo(l + 0.22 * w, t + 0.12 * h, cx - 0.16 * w, t + 0.05 * h, cx, t);
  path.cubicTo(cx + 0.16 * w, t + 0.05 * h, r - 0.22 * w, t + 0.12 * h, r, t + 0.13 * h);
  path.lineTo(r, t + 0.46 * h);
  path.cubicTo(r, t + 0.74 * h, cx + 0.26 * w, t + 0.90 * h, cx, box.bottom());
  path.cubicTo(cx - 0.26 * w, t + 0.90 * h, l, t + 0.74 * h, l, t + 0.46 * h);
  path.closeSubpath();
  return path;
}

void DrawShield(QPainter& painter, const QRectF& box, const ShieldLook& look) {
  // The rim is stroked on the outline, so the body is inset by half of it to
  // keep the whole shield inside the box.
  const double inset = look.rimWidth / 2;
  const QRectF body = box.adjusted(inset, inset, -inset, -inset);
  QLinearGradient fill(body.topLeft(), body.bottomLeft());
  fill.setColorAt(0.0, look.top);
  fill.setColorAt(1.0, look.bottom);
  painter.save();
  painter.setBrush(fill);
  painter.setPen(QPen(look.rim, look.rimWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(ShieldPath(body));

  // The inner outline's margins are 12% at each side, 9% at the top and 11% at the bottom of the
  // body.
  const QRectF inner(body.left() + body.width() * 0.12, body.top() + body.height() * 0.09, body.width() * 0.76,
                     body.height() * 0.80);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(WithAlpha(kWhite, 70), std::max(0.8, look.rimWidth * 0.45)));
  painter.drawPath(ShieldPath(inner));
  painter.restore();
}

void DrawScannerMark(QPainter& painter, const QRectF& box, QColor colour, double sweepDegrees) {
  const QPointF centre = box.center();
  const double radius = std::min(box.width(), box.height()) / 2;
  // The pen is 8% of the radius but never thinner than 0.8 px.
  const double pen = std::max(0.8, radius * 0.08);
  painter.save();
  painter.setBrush(Qt::NoBrush);

  // The sweep trails its leading edge by a quarter turn, fading to nothing.
  QConicalGradient trail(centre, sweepDegrees);
  trail.setColorAt(0.0, WithAlpha(colour, 170));
  trail.setColorAt(0.25, WithAlpha(colour, 0));
  trail.setColorAt(1.0, WithAlpha(colour, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(trail);
  const QRectF disc(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // The pie starts at the leading edge and spans the same 90 degrees over which the gradient fades
  // to nothing. Qt measures angles in sixteenths of a degree.
  painter.drawPie(disc, static_cast<int>(sweepDegrees * 16), 90 * 16);

  painter.setBrush(Qt::NoBrush);
  const double ringRadii[] = {1.0, 0.64, 0.30};
  const int ringAlpha[] = {230, 170, 120};
  for (int i = 0; i < 3; ++i) {
    // Each ring is pulled in by half the pen so the outer ring stays inside the box.
    const double r = radius * ringRadii[i] - pen / 2;
    painter.setPen(QPen(WithAlpha(colour, ringAlpha[i]), pen));
    painter.drawEllipse(centre, r, r);
  }

  const double angle = sweepDegrees * std::numbers::pi / 180.0;
  // y is subtracted because screen y grows downwards while the angle, as in drawPie, counts
  // upwards from three o'clock. The tip stops one pen width short of the outer ring.
  const QPointF tip(centre.x() + std::cos(angle) * (radius - pen), centre.y() - std::sin(angle) * (radius - pen));
  painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre, tip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(centre, pen * 1.1, pen * 1.1);
  painter.restore();
}

void DrawLogo(QPainter& painter, const QRectF& box) {
  // The rim is 5.5% of the width, at least 1.5 px. The 48 px icon logo gets about 2.6 px, and its
  // scanner radius is 0.27 × 48, about 13 px.
  const double rim = std::max(1.5, box.width() * 0.055);
  DrawShield(painter, box, ShieldLook{kMidBlue, kDeepNavy, kWhite, rim});
  const double radius = box.width() * 0.27;
  // The mark sits at 44% of the height, above the middle, where the shield is widest.
  const QPointF centre = LogoScannerCentre(box);
  DrawScannerMark(painter, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), kBeam, 40.0);
}

QPointF LogoScannerCentre(const QRectF& box) { return QPointF(box.center().x(), box.top() + box.height() * 0.44); }

void DrawWaves(QPainter& painter, QPointF centre, double firstRadius, double spacing, int count, QColor colour,
               double penWidth, double arcDegrees) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < count; ++i) {
    // Ring i keeps 1 − i/count of the colour's alpha. With count 9 the first ring has full alpha
    // and the last has 1/9. A count of zero draws nothing.
    const double fade = 1.0 - static_cast<double>(i) / count;
    painter.setPen(QPen(WithAlpha(colour, static_cast<int>(colour.alpha() * fade)), penWidth, Qt::SolidLine,
                        Qt::RoundCap));
    const double r = firstRadius + i * spacing;
    if (arcDegrees >= 360) {
      painter.drawEllipse(centre, r, r);
    } else {
      const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
      // Arcs are centred on three o'clock. An arcDegrees of 90 runs from −45 to +45 degrees.
      painter.drawArc(circle, static_cast<int>(-arcDegrees / 2 * 16), static_cast<int>(arcDegrees * 16));
    }
  }
  painter.restore();
}

void DrawCheck(QPainter& painter, const QRectF& box, QColor colour, double penWidth) {
  QPainterPath tick;
  tick.moveTo(box.left() + 0.08 * box.width(), box.top() + 0.55 * box.height());
  tick.lineTo(box.left() + 0.38 * box.width(), box.top() + 0.86 * box.height());
  tick.lineTo(box.left() + 0.92 * box.width(), box.top() + 0.16 * box.height());
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(tick);
  painter.restore();
}

void DrawCross(QPainter& painter, const QRectF& box, QColor colour, double penWidth) {
  // A 15% inset on every side keeps the round caps inside the box.
  const QRectF inner = box.adjusted(box.width() * 0.15, box.height() * 0.15, -box.width() * 0.15,
                                    -box.height() * 0.15);
  painter.save();
  painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(inner.topLeft(), inner.bottomRight());
  painter.drawLine(inner.topRight(), inner.bottomLeft());
  painter.restore();
}

}  // namespace kv::art
