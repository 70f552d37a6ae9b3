/*
 * Prepares drawn art for loading. KeyOutListNavy turns a strip's navy background into the key
 * colour. RestrictedPalette builds the one colour table shared by all 256-colour pictures, with
 * the key last. ToRestrictedPalette maps a picture onto that table so that only exact key pixels
 * land on the key entry.
 */
#include "tools/kvart/colour_depth.h"

#include <QColor>

#include "tools/kvart/art_colours.h"
#include "tools/kvart/drawing.h"

namespace kv::art {

QImage KeyOutListNavy(const QImage& art) {
  QImage keyed = art.convertToFormat(QImage::Format_RGB32);
  constexpr QRgb kNearKey = qRgb(0, 0, 254);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      // Forcing the alpha byte to 0xFF compares colour alone against the opaque qRgb constants.
      const QRgb colour = row[x] | 0xFF000000u;
      // Each pixel is tested once, so navy turned into the key is not then pushed off the key
      // again.
      if (colour == kStripKey) {
        row[x] = kNearKey;
      } else if (colour == kListNavy) {
        row[x] = kStripKey;
      }
    }
  }
  return keyed;
}

namespace {

// Everything but the key: the key entry is added last, on its own.
QList<QRgb> PaletteWithoutKey() {
  QList<QRgb> palette;
  // Levels 0, 51, …, 255 give 216 colours; leaving out pure blue gives 215. Adding navy 1, ramps
  // 12, pale ramp 19 and accents 8 makes 255, and the key makes 256, exactly an 8-bit table.
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        const QRgb colour = qRgb(r * 51, g * 51, b * 51);
        if (colour != kStripKey) palette.append(colour);
      }
    }
  }
  palette.append(kListNavy);
  const QColor navyRamp[] = {kInk, kDeepNavy, kMidBlue, kBeam};
  // Only the four shades between each neighbouring pair are added, at t = 0.2, 0.4, 0.6 and 0.8.
  for (int i = 0; i < 3; ++i) {
    for (int step = 1; step <= 4; ++step) {
      palette.append(Mix(navyRamp[i], navyRamp[i + 1], step / 5.0).rgb());
    }
  }
  // t runs from 0 to 1 in 18 steps, so both ends of the pale ramp are included.
  for (int step = 0; step < 19; ++step) {
    palette.append(Mix(kSteel.darker(110), QColor(253, 254, 255), step / 18.0).rgb());
  }
  for (const QColor& accent : {kClean, kInfected}) {
    palette.append(Mix(accent, kWhite, 0.25).rgb());
    palette.append(Mix(accent, kWhite, 0.1).rgb());
    palette.append(accent.darker(120).rgb());
    palette.append(accent.darker(145).rgb());
  }
  return palette;
}

}  // namespace

QList<QRgb> RestrictedPalette() {
  QList<QRgb> palette = PaletteWithoutKey();
  palette.append(kStripKey);
  return palette;
}

QImage ToRestrictedPalette(const QImage& picture) {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  const QList<QRgb> withoutKey = PaletteWithoutKey();
  // Mapping against the table without the key means no pixel can reach the key by nearest colour.
  QImage indexed = source.convertToFormat(QImage::Format_Indexed8, withoutKey, Qt::ThresholdDither);
  // The full table has the same first 255 entries, so existing indices keep their colours and the
  // key sits at index 255.
  indexed.setColorTable(RestrictedPalette());
  // For example, 255, the index of the key appended last.
  const int keyIndex = static_cast<int>(withoutKey.size());
  for (int y = 0; y < source.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      if ((row[x] | 0xFF000000u) == kStripKey) indexed.setPixel(x, y, static_cast<uint>(keyIndex));
    }
  }
  return indexed;
}

}  // namespace kv::art
