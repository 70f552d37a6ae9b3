#pragma once

// Measures taken on pictures by the tests: colour steps between columns and
// rows, and how much two pictures differ.

#include <QImage>

namespace kv::test {

// The largest step of any colour channel between column a and column b.
int ColumnStep(const QImage& image, int a, int b);

// The largest step of any colour channel between row a and row b.
int RowStep(const QImage& image, int a, int b);

// Mean absolute difference per channel between two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b);

// Whether rows [top, top + height) hold at least one pixel of the colour and
// at least one of another colour.
bool BandHasColourAndOthers(const QImage& image, int top, int height, QRgb colour);

}  // namespace kv::test
