#pragma once

// How the list boxes lay a background picture under their items.
//
// The picture is cut into rows one item high; item i shows row (i mod rows),
// so that a list reads as printed on one textured sheet, and the area below
// the last item carries the pattern on. These functions only work out which
// part of the picture goes where; DrawTiles does the copying and never reads
// outside the picture.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QPainter;
class QPixmap;

namespace kv {

struct TileCopy {
  QRect source;  // in picture coordinates; may reach past the picture, which DrawTiles clips
  QPoint target;
};

// Whole item-high rows in the picture; 0 when the picture is shorter than one
// item (or the item height is not positive), and then it cannot back items.
int PictureRows(QSize picture, int itemHeight);

// The area of an image list box below its last item: its top lies
// (itemCount - topIndex) item heights down, its copies are shifted left by the
// horizontal scroll position, and its first band continues the item pattern.
std::vector<TileCopy> TilesBelowItems(QSize picture, int itemHeight, const QRect& client, int itemCount,
                                      int topIndex, int horizontalScroll);

// The background of one item: its picture row, repeated every picture width
// less one pixel across the item.
std::vector<TileCopy> TilesForItem(QSize picture, int itemHeight, int index, const QRect& itemRect);

// The area of the folder list below its items: its top is itemCount item
// heights down whatever the scroll position, and one fixed part of the picture
// is repeated every picture width less one across and picture height less one
// down until the client is covered.
std::vector<TileCopy> TilesBelowFolders(QSize picture, int itemHeight, const QRect& client, int itemCount);

void DrawTiles(QPainter& painter, const QPixmap& picture, const std::vector<TileCopy>& tiles);

}  // namespace kv
