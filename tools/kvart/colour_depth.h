#pragma once

// Turning drawn art into what the programs load: strips whose background is
// the transparent key colour, and the restricted-palette copies shown on
// 256-colour screens.

#include <QImage>
#include <QList>
#include <QRgb>

namespace kv::art {

// For a strip drawn over the list navy: every pixel still exactly navy is
// background and becomes the key colour (pure blue). A pixel of the art that
// happens to be pure blue is moved one step off it first, so that only the
// background turns transparent.
QImage KeyOutListNavy(const QImage& art);

// The one palette of the 256-colour pictures: a 6x6x6 colour cube, ramps of
// the navy and pale blues the art is made of, the clean and infected accents,
// and the key colour as its last entry. On a 256-colour screen all pictures
// share the system palette, so one palette for all of them is what such a
// screen can show side by side.
QList<QRgb> RestrictedPalette();

// The picture as an 8-bit indexed image over RestrictedPalette(): each pixel
// takes the nearest palette colour, without dithering; only pixels that are
// exactly the key colour take the key entry, so a strip keeps its transparent
// parts exactly and gains none.
QImage ToRestrictedPalette(const QImage& picture);

}  // namespace kv::art
