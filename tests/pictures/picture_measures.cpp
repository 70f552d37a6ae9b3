/*
 * Pixel measures for the picture tests. ChannelStep takes the largest absolute red, green or blue
 * difference between two pixels, ignoring alpha. ColumnStep and RowStep keep the largest such step
 * along a whole column or row pair. MeanDifference averages the channel differences over every
 * pixel, and BandHasColourAndOthers sorts the pixels of a row band into the colour or not.
 */
#include "tests/pictures/picture_measures.h"

#include <algorithm>
#include <cstdlib>

namespace kv::test {

namespace {

int ChannelStep(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

int ColumnStep(const QImage& image, int a, int b) {
  int step = 0;
  // Each y indexes both columns, so a and b must both be valid x positions.
  for (int y = 0; y < image.height(); ++y) step = std::max(step, ChannelStep(image.pixel(a, y), image.pixel(b, y)));
  return step;
}

int RowStep(const QImage& image, int a, int b) {
  int step = 0;
  for (int x = 0; x < image.width(); ++x) step = std::max(step, ChannelStep(image.pixel(x, a), image.pixel(x, b)));
  return step;
}

double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  }
  // Each pixel contributes three channels, hence the 3.0. Two 2 by 1 pictures differing only by 30
  // in one pixel's red give 30 / 6 = 5. Picture b is read at a's coordinates, so it must be at
  // least as large.
  return sum / (3.0 * a.width() * a.height());
}

// Alpha is forced to 0xFF on both sides, so a transparent pixel still counts as its RGB colour.
bool BandHasColourAndOthers(const QImage& image, int top, int height, QRgb colour) {
  bool colourSeen = false, otherSeen = false;
  for (int y = top; y < top + height; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      ((image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u) ? colourSeen : otherSeen) = true;
    }
  }
  // Both flags are needed: a band wholly of the colour, or wholly without it, returns false.
  return colourSeen && otherSeen;
}

}  // namespace kv::test
