/*
 * Works out lists of TileCopy, each a source rectangle in the picture and a target point, for item
 * backgrounds and for the area below the items. DrawTiles then paints the copies, clipped to the
 * picture. The planning functions take only sizes and rectangles and never touch a painter.
 */
#include "controls/imagelistbox/picture_tiling.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace kv {
namespace {

// Exclusive right and bottom edges: the arithmetic below is written with them.
int RightOf(const QRect& r) { return r.x() + r.width(); }
int BottomOf(const QRect& r) { return r.y() + r.height(); }

// A step of the picture's size less one pixel: copies overlap by one column or
// row. A picture one pixel across would step by nothing, so the step is at
// least one pixel.
int OverlappingStep(int pictureExtent) { return std::max(1, pictureExtent - 1); }

}  // namespace

int PictureRows(QSize picture, int itemHeight) {
  if (itemHeight <= 0 || picture.width() <= 0 || picture.height() <= 0) return 0;
  // Integer division: a 40-pixel-high picture with 16-pixel items gives 2 rows, and its last 8
  // pixels never back an item.
  return picture.height() / itemHeight;
}

std::vector<TileCopy> TilesBelowItems(QSize picture, int itemHeight, const QRect& client, int itemCount,
                                      int topIndex, int horizontalScroll) {
  std::vector<TileCopy> tiles;
  const int rows = PictureRows(picture, itemHeight);
  if (rows == 0 || itemCount < 0) return tiles;
  // Clamping keeps the area from rising above the client top when the scroll position passes the
  // last item.
  topIndex = std::clamp(topIndex, 0, itemCount);

  // For example, client.y 0, 10 items, topIndex 4 and height 16 put the area's top at 96.
  const int areaTop = client.y() + (itemCount - topIndex) * itemHeight;
  const int clientBottom = BottomOf(client);
  if (clientBottom <= areaTop) return tiles;

  const int tileHeight = rows * itemHeight;
  const int left = client.x() - horizontalScroll;
  const int right = RightOf(client);
  const int areaWidth = right - left;
  const int areaHeight = clientBottom - areaTop;
  const int copyWidth = std::min(areaWidth, picture.width());
  if (copyWidth <= 0) return tiles;

  int sourceTop = areaTop;
  // sourceTop starts at the client coordinate areaTop while a whole item row is left below it in
  // the picture. Otherwise the band restarts at row itemCount mod rows. With 2 rows of 16
  // (tileHeight 32), areaTop 96 exceeds 16, so the source starts at (10 % 2) * 16 = 0.
  if (sourceTop > tileHeight - itemHeight) sourceTop = (itemCount % rows) * itemHeight;

  for (int bandTop = areaTop; bandTop < clientBottom;) {
    // A band runs to the picture's end but never over the whole area's height. Since only
    // areaHeight caps it, the last band can reach below the client bottom.
    const int bandHeight = std::min(areaHeight, tileHeight - sourceTop);
    // Copies across step by copyWidth, without the one-pixel overlap the other two functions use.
    for (int x = left; x < right; x += copyWidth)
      tiles.push_back({QRect(0, sourceTop, copyWidth, bandHeight), QPoint(x, bandTop)});
    bandTop += bandHeight;
    sourceTop = bandTop;
    // The next band's source is bandTop, again a client coordinate, while a whole row fits below
    // it. Otherwise it starts at 0: bandTop 128 exceeds 16, so the next band starts at 0.
    if (sourceTop > tileHeight - itemHeight) sourceTop = 0;
  }
  return tiles;
}

std::vector<TileCopy> TilesForItem(QSize picture, int itemHeight, int index, const QRect& itemRect) {
  std::vector<TileCopy> tiles;
  const int rows = PictureRows(picture, itemHeight);
  if (rows == 0 || index < 0 || itemRect.isEmpty()) return tiles;

  // The band is as wide as the item; a narrower picture gives what it has and
  // the next copy covers the rest.
  const QRect source(0, (index % rows) * itemHeight, std::min(itemRect.width(), picture.width()),
                     itemRect.height());
  const int step = OverlappingStep(picture.width());
  // A picture 100 wide on a 250-wide item gives copies at offsets 0, 99 and 198.
  for (int x = itemRect.x(); x < RightOf(itemRect); x += step)
    tiles.push_back({source, QPoint(x, itemRect.y())});
  return tiles;
}

std::vector<TileCopy> TilesBelowFolders(QSize picture, int itemHeight, const QRect& client, int itemCount) {
  std::vector<TileCopy> tiles;
  if (picture.width() <= 0 || picture.height() <= 0 || itemHeight <= 0 || itemCount < 0) return tiles;

  const int areaTop = client.y() + itemCount * itemHeight;
  const int clientBottom = BottomOf(client);
  if (clientBottom <= areaTop || client.width() <= 0) return tiles;

  // One fixed source, starting at picture y equal to areaTop, so the part shown depends on where
  // the items end. Any part past the picture is clipped by DrawTiles.
  const QRect source(0, areaTop, std::min(client.width(), picture.width()),
                     std::min(clientBottom - areaTop, picture.height()));
  const int stepX = OverlappingStep(picture.width());
  const int stepY = OverlappingStep(picture.height());
  // The grid overlaps by one pixel both ways: a 50×50 picture steps by 49 down and across.
  for (int y = areaTop; y < clientBottom; y += stepY)
    for (int x = client.x(); x < RightOf(client); x += stepX) tiles.push_back({source, QPoint(x, y)});
  return tiles;
}

void DrawTiles(QPainter& painter, const QPixmap& picture, const std::vector<TileCopy>& tiles) {
  const QRect bounds = picture.rect();
  for (const TileCopy& tile : tiles) {
    const QRect inside = tile.source.intersected(bounds);
    if (inside.isEmpty()) continue;
    // The target moves by whatever was cut off the source's top or left, so the kept pixels land
    // where the full copy would have put them. A source starting at y -4 draws from y 0, four
    // pixels lower.
    painter.drawPixmap(tile.target + (inside.topLeft() - tile.source.topLeft()), picture, inside);
  }
}

}  // namespace kv
