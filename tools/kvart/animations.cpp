/*
 * Draws two looping animations for the art tool. RenderGlobe casts a ray for each of nine samples
 * a pixel onto a tilted, spinning unit sphere. SurfaceColour turns each visible point into
 * latitude and longitude, paints ice, land from rough patches, sea and a 30-degree grid, then
 * applies one fixed light; a fading ring outside the rim adds a glow. GlobeFrame maps a frame
 * number to a spin over one full turn. ActionFrame paints a page with a folded corner and text
 * lines under a beam that sweeps down and back.
 */
#include "tools/kvart/animations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/kvart/art_colours.h"
#include "tools/kvart/drawing.h"

namespace kv::art {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Rough land masses as round patches with ragged edges, in degrees.
struct LandPatch {
  // Patch centre and angular radius, all in degrees; IsLand converts them to radians.
  double longitude;
  double latitude;
  double radius;
};
constexpr LandPatch kLand[] = {
    {-100, 45, 26}, {-75, 15, 12}, {-60, -15, 22}, {-65, -40, 12}, {15, 50, 17}, {20, 5, 24},
    {25, -22, 15},  {90, 50, 30},  {105, 20, 14},  {135, -25, 16}, {-40, 72, 11}};

constexpr int kSamplesPerSide = 3;  // 3 x 3 samples a pixel smooth the edges
constexpr double kTilt = 20 * kDegree;
constexpr double kGlowWidth = 0.16;  // in globe radii

bool IsLand(double longitude, double latitude) {
  for (const LandPatch& patch : kLand) {
    const double lon = patch.longitude * kDegree, lat = patch.latitude * kDegree;
    // Spherical law of cosines: the cosine of the great-circle angle between the point and the
    // patch centre.
    const double cosDistance = std::sin(lat) * std::sin(latitude) +
                               std::cos(lat) * std::cos(latitude) * std::cos(longitude - lon);
    // Rounding can push the cosine just past ±1, where acos would give NaN.
    const double distance = std::acos(std::clamp(cosDistance, -1.0, 1.0));
    // The wavy term shifts the radius by up to 0.14 radians, about 8 degrees, either way, so patch
    // edges are not circles.
    const double ragged = 0.09 * std::sin(5 * longitude + 3 * latitude + lon) + 0.05 * std::sin(11 * latitude - lon);
    if (distance < patch.radius * kDegree + ragged) return true;
  }
  return false;
}

// Close to a meridian or parallel every 30 degrees, measured on the screen.
bool IsGridLine(double longitude, double latitude, double radiusPixels) {
  const double step = 30 * kDegree;
  auto offGrid = [step](double angle) {
    // The double fmod keeps the remainder in [0, step) for negative angles. For example, -10
    // degrees gives fmod -10, plus 30 is 20, so rest is 20 and the distance to the nearest line is
    // 10 degrees.
    const double rest = std::fmod(std::fmod(angle, step) + step, step);
    return std::min(rest, step - rest);
  };
  // Multiplying angles by radiusPixels turns them into pixel distances on the sphere, and the
  // longitude term shrinks with cos(latitude) as parallels do. Keeping under 0.45 px on either
  // side gives lines about 0.9 px wide at any globe size.
  return offGrid(latitude) * radiusPixels < 0.45 || offGrid(longitude) * std::cos(latitude) * radiusPixels < 0.45;
}

// The colour of the sphere at a point of its visible face (x right, y up, z
// towards the viewer, on the unit sphere).
QColor SurfaceColour(double x, double y, double z, double spin, double radiusPixels) {
  // Rotates the view point by kTilt about the x axis into globe coordinates, so the poles lean 20
  // degrees.
  const double globeY = y * std::cos(kTilt) + z * std::sin(kTilt);
  const double globeZ = -y * std::sin(kTilt) + z * std::cos(kTilt);
  const double latitude = std::asin(std::clamp(globeY, -1.0, 1.0));
  // Subtracting spin turns the globe as spin grows.
  const double longitude = std::atan2(x, globeZ) - spin;

  QColor colour = Mix(kDeepNavy, kMidBlue, 0.75);
  // Above 72 degrees north or south is ice, which takes precedence over land.
  if (std::abs(latitude) > 72 * kDegree) {
    colour = QColor(226, 236, 246);
  } else if (IsLand(longitude, latitude)) {
    colour = QColor(72, 162, 98);
  }
  // The grid lightens whatever lies under it, so lines cross sea, land and ice alike.
  if (IsGridLine(longitude, latitude, radiusPixels)) colour = Mix(colour, kWhite, 0.22);

  // A point on the unit sphere is its own normal. The light direction has length near 1 (0.2025 +
  // 0.3025 + 0.49 = 0.995), so light runs from 0 to about 1, and max clamps the side facing away
  // to 0.
  const double light = std::max(0.0, -0.45 * x + 0.55 * y + 0.70 * z);
  // Unlit parts keep 28 percent of their colour.
  const double shade = 0.28 + 0.72 * light;
  return QColor(static_cast<int>(colour.red() * shade), static_cast<int>(colour.green() * shade),
                static_cast<int>(colour.blue() * shade));
}

}  // namespace

QImage RenderGlobe(QSize size, QPointF centre, double radius, double spinDegrees, QColor background) {
  QImage image(size, QImage::Format_RGB32);
  const double spin = spinDegrees * kDegree;
  constexpr int kSamples = kSamplesPerSide * kSamplesPerSide;
  for (int py = 0; py < size.height(); ++py) {
    for (int px = 0; px < size.width(); ++px) {
      int red = 0, green = 0, blue = 0;
      for (int s = 0; s < kSamples; ++s) {
        // Samples sit at 1/6, 1/2 and 5/6 of the pixel in each direction.
        const double sx = px + (s % kSamplesPerSide + 0.5) / kSamplesPerSide;
        const double sy = py + (s / kSamplesPerSide + 0.5) / kSamplesPerSide;
        const double x = (sx - centre.x()) / radius;
        // Image y grows downward, so it is flipped here to point up as SurfaceColour expects.
        const double y = (centre.y() - sy) / radius;
        const double distance = std::sqrt(x * x + y * y);
        QColor colour = background;
        if (distance <= 1.0) {
          // z comes from x² + y² + z² = 1, taking the half that faces the viewer.
          colour = SurfaceColour(x, y, std::sqrt(1.0 - distance * distance), spin, radius);
        } else if (distance < 1.0 + kGlowWidth) {
          // The glow fades from 0.45 of kBeam at the rim to nothing at 1 + kGlowWidth radii.
          colour = Mix(background, kBeam, 0.45 * (1.0 + kGlowWidth - distance) / kGlowWidth);
        }
        red += colour.red();
        green += colour.green();
        blue += colour.blue();
      }
      // Integer average of the nine samples.
      image.setPixel(px, py, qRgb(red / kSamples, green / kSamples, blue / kSamples));
    }
  }
  return image;
}

QImage GlobeFrame(int frame) {
  // Spin covers 360 degrees over kGlobeFrames frames, so the loop ends where it started; frame
  // kGlobeFrames / 4 is 90 degrees.
  const double spin = 360.0 * frame / kGlobeFrames;
  return RenderGlobe(kGlobeFrameSize, QPointF(kGlobeFrameSize.width() / 2.0, kGlobeFrameSize.height() / 2.0), 23.5,
                     spin, Qt::black);
}

QImage ActionFrame(int frame) {
  const QSize size = kActionFrameSize;
  QImage image = NewCanvas(size.width(), size.height(), kInk);
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  FillGradient(painter, image.rect(), QPointF(0, 0), kDeepNavy, QPointF(0, size.height()), kInk);

  // The page spans x 17 to 47 and y 8 to 52.
  const QRectF page(17, 8, 30, 44);
  const double fold = 8;
  QPainterPath sheet;
  sheet.moveTo(page.topLeft());
  // The outline cuts the top-right corner with a diagonal 8 px each way; the triangle filled next
  // draws the folded flap.
  sheet.lineTo(page.right() - fold, page.top());
  sheet.lineTo(page.right(), page.top() + fold);
  sheet.lineTo(page.bottomRight());
  sheet.lineTo(page.bottomLeft());
  sheet.closeSubpath();
  painter.fillPath(sheet, kPaper);
  QPainterPath corner;
  corner.moveTo(page.right() - fold, page.top());
  corner.lineTo(page.right() - fold, page.top() + fold);
  corner.lineTo(page.right(), page.top() + fold);
  corner.closeSubpath();
  painter.fillPath(corner, kSteel.darker(115));

  painter.setPen(QPen(QColor(150, 164, 192), 2, Qt::SolidLine, Qt::RoundCap));
  const double lineEnds[] = {0.8, 0.65, 0.8, 0.5, 0.75, 0.6};
  for (int i = 0; i < 6; ++i) {
    // Six lines at y 22, 27 and so on up to 47, each starting 5 px in; lineEnds sets how much of
    // the 20 px inner width each line covers.
    const double y = page.top() + 14 + i * 5;
    painter.drawLine(QPointF(page.left() + 5, y), QPointF(page.left() + 5 + (page.width() - 10) * lineEnds[i], y));
  }

  // Down and back up over the loop, slowing at the ends like a real scanner.
  const double phase = 2 * std::numbers::pi * frame / kActionFrames;
  // (1 - cos) / 2 goes 0, 1, 0 over the loop, so beamY runs from 11 at frame 0 to 49 at half the
  // loop and back.
  const double beamY = page.top() + 3 + (page.height() - 6) * (1 - std::cos(phase)) / 2;
  // A 16 px band centred on the beam, clear at both edges and alpha 120 in the middle.
  QLinearGradient glow(QPointF(0, beamY - 8), QPointF(0, beamY + 8));
  glow.setColorAt(0.0, WithAlpha(kBeam, 0));
  glow.setColorAt(0.5, WithAlpha(kBeam, 120));
  glow.setColorAt(1.0, WithAlpha(kBeam, 0));
  // The glow and the beam line overhang the page by 7 px on each side.
  painter.fillRect(QRectF(page.left() - 7, beamY - 8, page.width() + 14, 16), glow);
  painter.setPen(QPen(Mix(kBeam, kWhite, 0.3), 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(page.left() - 7, beamY), QPointF(page.right() + 7, beamY));
  return image;
}

}  // namespace kv::art
