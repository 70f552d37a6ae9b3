/*
 * Colours an image pixel by pixel between two ends, using a weighted sum of sine waves over each
 * pixel's place within the period.
 */
#include "tools/kvart/textures.h"

#include <cmath>
#include <numbers>

#include "tools/kvart/drawing.h"

namespace kv::art {

QImage WavyTexture(QSize size, QSize period, QColor low, QColor high, const std::vector<Wave>& waves) {
  double totalWeight = 0;
  for (const Wave& wave : waves) totalWeight += std::abs(wave.weight);
  // Dividing by the sum of absolute weights keeps the total within -1 to 1. With no waves or only
  // zero weights the divisor becomes 1, every sum is 0 and each pixel gets the middle colour.
  if (totalWeight == 0) totalWeight = 1;

  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    const double v = static_cast<double>(y) / period.height();
    for (int x = 0; x < size.width(); ++x) {
      // Example: with a period width of 63, x 63 gives u = 1, so every whole-cycle wave has the
      // same value there as at x 0.
      const double u = static_cast<double>(x) / period.width();
      double sum = 0;
      for (const Wave& wave : waves) {
        sum += wave.weight * std::sin(2 * std::numbers::pi * (wave.cyclesAcross * u + wave.cyclesDown * v) + wave.phase);
      }
      const double t = (sum / totalWeight + 1) / 2;
      image.setPixel(x, y, Mix(low, high, t).rgb());
    }
  }
  return image;
}

}  // namespace kv::art
