#include <QPainter>
#include <gtest/gtest.h>

#include "controls/imagelistbox/picture_tiling.h"
#include "tests/controls/pixel_probe.h"

namespace kv {
namespace {

TEST(PictureTiling, PictureLargerThanTheListIsCopiedOnce) {
  const auto tiles = TilesBelowItems(QSize(300, 300), 10, QRect(0, 0, 100, 80), 2, 0, 0);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].source, QRect(0, 20, 100, 60));
  EXPECT_EQ(tiles[0].target, QPoint(0, 20));
}

TEST(PictureTiling, BandsBelowItemsRestartAtTheFirstRow) {
  // Three item rows of 10: the first band finishes the sheet under the one
  // item, every further band starts again from row 0.
  const auto tiles = TilesBelowItems(QSize(50, 30), 10, QRect(0, 0, 50, 100), 1, 0, 0);
  const std::vector<QRect> sources = {QRect(0, 10, 50, 20), QRect(0, 0, 50, 30), QRect(0, 0, 50, 30),
                                      QRect(0, 0, 50, 30)};
  const std::vector<QPoint> targets = {QPoint(0, 10), QPoint(0, 30), QPoint(0, 60), QPoint(0, 90)};
  ASSERT_EQ(tiles.size(), sources.size());
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i].source, sources[i]) << i;
    EXPECT_EQ(tiles[i].target, targets[i]) << i;
  }
}

TEST(PictureTiling, DegeneratePicturesGiveFiniteOrNoCopies) {
  // A picture one pixel wide steps one pixel at a time instead of standing still.
  EXPECT_EQ(TilesForItem(QSize(1, 20), 10, 0, QRect(0, 0, 5, 10)).size(), 5u);
  EXPECT_EQ(TilesBelowFolders(QSize(1, 1), 10, QRect(0, 0, 3, 12), 1).size(), 6u);
  // Shorter than one item: no rows to take items from.
  EXPECT_EQ(PictureRows(QSize(40, 9), 10), 0);
  EXPECT_TRUE(TilesForItem(QSize(40, 9), 10, 0, QRect(0, 0, 40, 10)).empty());
  EXPECT_TRUE(TilesBelowItems(QSize(40, 9), 10, QRect(0, 0, 40, 40), 0, 0, 0).empty());
  EXPECT_TRUE(TilesBelowItems(QSize(), 10, QRect(0, 0, 40, 40), 0, 0, 0).empty());
  EXPECT_TRUE(TilesBelowFolders(QSize(), 10, QRect(0, 0, 40, 40), 0).empty());
}

TEST(PictureTiling, DrawTilesNeverReadsOutsideThePicture) {
  const QPixmap picture = test::CoordinatePixmap(4, 4);
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    DrawTiles(painter, picture,
              {{QRect(-2, -2, 4, 4), QPoint(10, 10)},   // only the picture's top-left 2 x 2 exists
               {QRect(0, 50, 4, 4), QPoint(0, 0)}});   // wholly outside: nothing
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool copied = x >= 12 && x < 14 && y >= 12 && y < 14;
      EXPECT_EQ(canvas.pixel(x, y), copied ? test::CoordinateAt(x - 12, y - 12) : qRgb(0, 0, 0)) << x << "," << y;
    }
}

}  // namespace
}  // namespace kv
