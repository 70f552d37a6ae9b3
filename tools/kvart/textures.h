#pragma once

// Soft textures for the pictures the list boxes tile behind their items.
//
// A texture is a sum of gentle waves. Each wave makes a whole number of cycles
// across the period, so copies laid side by side or one below the other meet
// without a seam. The list boxes place copies a picture width less one pixel
// apart across and whole item rows apart down; pictures are therefore made
// with a period one pixel narrower than themselves (the last column repeats the
// first), and the waves are slow enough that a copy one pixel off, or a row
// pattern cut short by the item height, does not show.

#include <QColor>
#include <QImage>
#include <QSize>
#include <vector>

namespace kv::art {

struct Wave {
  int cyclesAcross;  // whole cycles over the horizontal period
  int cyclesDown;    // whole cycles over the vertical period
  double phase;      // in radians
  double weight;
};

// A picture of `size` whose colour moves between `low` and `high` with the
// sum of the waves; it repeats every period.width() pixels across and every
// period.height() pixels down.
QImage WavyTexture(QSize size, QSize period, QColor low, QColor high, const std::vector<Wave>& waves);

}  // namespace kv::art
