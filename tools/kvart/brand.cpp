/*
 * Draws the pictures that carry the logo: the splash, the program icon and the installer's two
 * pictures. Each public function makes its own canvas and smoothing painter, then builds up its
 * layers. The splash and the installer's copying page share DrawLogoOnGlow, which lays a radial
 * glow, fading rings and the logo around one point. FittedFont shrinks each line of text until it
 * fits its column.
 */
#include "tools/kvart/brand.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "tools/kvart/animations.h"
#include "tools/kvart/art_colours.h"
#include "tools/kvart/drawing.h"

namespace kv::art {

namespace {

constexpr int kSplashWidth = 508;
constexpr int kSplashHeight = 399;

// The largest pixel size up to `largest` at which the text fits the width:
// the fonts on the build machine decide the exact widths.
QFont FittedFont(const QString& family, QFont::Weight weight, const QString& text, double width, int largest,
                 double letterSpacing = 0) {
  QFont font(family);
  font.setWeight(weight);
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  // Sizes are tried from `largest` downwards and the first that fits wins. If none fits, the loop
  // ends with 9 px still set, so the text may overflow.
  for (int size = largest; size > 8; --size) {
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
  }
  return font;
}

struct Glow {
  QColor centre;
  QColor edge;
  double radius;
};

struct Signal {
  double firstRadius;
  double spacing;
  int count;
  QColor colour;
};

// The logo on a round glow with its signal spreading around it: the centre
// piece of the splash and of the installer's picture.
void DrawLogoOnGlow(QPainter& painter, const QRectF& area, const QRectF& logo, const Glow& glow,
                    const Signal& signal) {
  // Glow and rings are centred on the scanner mark rather than on the logo box, so everything
  // radiates from the mark.
  const QPointF centre = LogoScannerCentre(logo);
  QRadialGradient light(centre, glow.radius);
  light.setColorAt(0.0, glow.centre);
  light.setColorAt(1.0, glow.edge);
  // The whole area is filled; past `glow.radius` the gradient keeps its edge colour. On the splash
  // that edge is kInk, the canvas colour, so the glow fades into the background without a seam.
  painter.fillRect(area, light);
  DrawWaves(painter, centre, signal.firstRadius, signal.spacing, signal.count, signal.colour, 1.5);
  // Drawn last so the logo covers the rings.
  DrawLogo(painter, logo);
}

}  // namespace

QImage SplashPicture() {
  QImage image = NewCanvas(kSplashWidth, kSplashHeight, kInk);
  QPainter painter(&image);
  PrepareSmoothPainter(painter);

  // Scanner centre here is (84 + 58, 118 + 146 × 0.44) = (142, about 182). Nine rings run from
  // radius 84 out to 84 + 8 × 24 = 276.
  DrawLogoOnGlow(painter, image.rect(), QRectF(84, 118, 116, 146), Glow{Mix(kDeepNavy, kMidBlue, 0.45), kInk, 300},
                 Signal{84, 24, 9, WithAlpha(kBeam, 80)});

  const double textLeft = 236;
  // 508 − 236 − 24 = 248 px, the column both lines of text must fit.
  const double textWidth = kSplashWidth - textLeft - 24;
  const QString name = "Karvelon";
  const QString tagline = "ANTIVIRUS";
  painter.setPen(kWhite);
  painter.setFont(FittedFont("DejaVu Serif", QFont::Bold, name, textWidth, 60));
  painter.drawText(QPointF(textLeft, 196), name);
  painter.setPen(kBeam);
  // Letter spacing of 6 px counts in the measured width, so the tagline is fitted with its
  // spacing.
  painter.setFont(FittedFont("DejaVu Sans", QFont::DemiBold, tagline, textWidth, 24, 6));
  painter.drawText(QPointF(textLeft + 3, 234), tagline);

  QLinearGradient rule(QPointF(textLeft, 0), QPointF(textLeft + textWidth, 0));
  rule.setColorAt(0.0, kBeam);
  rule.setColorAt(1.0, WithAlpha(kBeam, 0));
  // Starts 2 px right of the text and fades from full beam to transparent across the column.
  painter.fillRect(QRectF(textLeft + 2, 250, textWidth, 2), rule);

  // A thin frame, since the window itself has no border.
  painter.setPen(QPen(WithAlpha(kBeam, 120), 1));
  painter.setBrush(Qt::NoBrush);
  // The half-pixel offset puts the 1 px pen on whole pixels, so the frame stays sharp under
  // antialiasing.
  painter.drawRect(QRectF(0.5, 0.5, kSplashWidth - 1, kSplashHeight - 1));
  return image;
}

QImage ProgramIcon() {
  QImage image = NewTransparentCanvas(64, 64);
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  // A 48 by 58 box leaves 8 px at each side and 3 px above and below in the 64 px icon.
  DrawLogo(painter, QRectF(8, 3, 48, 58));
  return image;
}

QImage SetupLanguagePicture() {
  return RenderGlobe(QSize(96, 96), QPointF(48, 48), 38, 200, kSetupTeal);
}

QImage SetupInformationPicture() {
  QImage image = NewCanvas(240, 200, kSetupTeal);
  QPainter painter(&image);
  PrepareSmoothPainter(painter);
  DrawLogoOnGlow(painter, image.rect(), QRectF(80, 36, 80, 100),
                 Glow{Mix(kSetupTeal, kWhite, 0.25), kSetupTeal.darker(140), 150},
                 Signal{60, 18, 6, WithAlpha(kWhite, 90)});
  painter.setPen(kWhite);
  const QString name = "Karvelon";
  painter.setFont(FittedFont("DejaVu Sans", QFont::Bold, name, 200, 26));
  // The name is fitted to 200 px and centred in the full 240 px width, leaving at least 20 px at
  // each side.
  painter.drawText(QRectF(0, 146, 240, 40), Qt::AlignHCenter | Qt::AlignVCenter, name);
  return image;
}

}  // namespace kv::art
