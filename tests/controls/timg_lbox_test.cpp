#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "controls/imagelistbox/timg_lbox.h"
#include "tests/controls/pixel_probe.h"
#include "tests/support/gui/gui_test.h"

namespace kv {
namespace {

using test::CoordinateAt;
using test::kHighlight;
using test::kListColour;
using test::CoordinatePixmap;

// The picture used throughout: 50 pixels wide, six item rows of 10.
constexpr int kItemHeight = 10;
constexpr int kPictureWidth = 50;
constexpr int kPictureHeight = 60;
constexpr QRgb kItemColour = qRgb(0, 200, 0);

class TimgLBoxTest : public test::GuiTest {
 protected:
  void SetUp() override {
    list.setObjectName("Memo1");
    test::PrepareList(list);
    list.setItemHeight(kItemHeight);
    list.setBackgroundPicture(CoordinatePixmap(kPictureWidth, kPictureHeight));
  }

  void addItems(int n) {
    for (int i = 0; i < n; ++i) list.addItem(QStringLiteral(" "));
  }

  void paintItemsPlain() {
    list.setOnDrawItem([](TimgLBox&, QPainter& canvas, int, const QRect& rect, QStyle::State) {
      canvas.fillRect(rect, QColor(kItemColour));
    });
  }

  void showWithViewport(QSize size) {
    list.show();
    QApplication::processEvents();
    test::SetViewportSize(list, size);
    ASSERT_EQ(list.viewport()->size(), size);
  }

  QImage snapshot() { return test::Snapshot(*list.viewport()); }

  TimgLBox list;
};

// The picture's pixel that belongs at (x, y) of an unscrolled list whose
// background simply runs on from the top: the sheet repeats every picture
// width across and every six rows down.
QRgb SheetAt(int x, int y) { return CoordinateAt(x % kPictureWidth, y % kPictureHeight); }

TEST_F(TimgLBoxTest, EmptyListShowsThePictureFromItsFirstRow) {
  showWithViewport(QSize(120, 130));
  list.clearFocus();  // a shown window gives its only control the focus
  const QImage image = snapshot();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), SheetAt(x, y)) << x << "," << y;
}

TEST_F(TimgLBoxTest, PictureContinuesBelowTheItems) {
  addItems(3);
  paintItemsPlain();
  showWithViewport(QSize(120, 130));
  const QImage image = snapshot();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), y < 3 * kItemHeight ? kItemColour : SheetAt(x, y)) << x << "," << y;
}

TEST_F(TimgLBoxTest, ScrolledListStartsTheAreaAfterTheLastShownItem) {
  addItems(15);
  paintItemsPlain();
  list.setHorizontalExtent(300);
  list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  showWithViewport(QSize(120, 105));
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
  list.horizontalScrollBar()->setValue(20);
  QApplication::processEvents();
  ASSERT_EQ(list.topIndex(), 5);

  // Ten items shown from item 5, so the area starts at y = 100. That lies
  // past the sheet's last row, so the pattern goes on from the row after the
  // last item: 15 mod 6 = row 3, y = 30. Copies start 20 pixels left.
  const QImage image = snapshot();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), y < 100 ? kItemColour : CoordinateAt((x + 20) % kPictureWidth, 30 + y - 100))
          << x << "," << y;
}

TEST_F(TimgLBoxTest, FocusedEmptyListShowsOnlyTheFocusRectangleOverThePicture) {
  showWithViewport(QSize(120, 40));
  list.clearFocus();
  QImage image = snapshot();
  EXPECT_EQ(image.pixel(0, 0), SheetAt(0, 0)) << "no focus, no rectangle";

  list.activateWindow();
  list.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(list.hasFocus());
  image = snapshot();
  const auto inverted = [](QRgb p) { return qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)); };
  // A dotted frame over the first item's place: every other border pixel inverted.
  const int right = 119, bottom = kItemHeight - 1;
  for (int x = 0; x <= right; ++x) {
    EXPECT_EQ(image.pixel(x, 0), x % 2 == 0 ? inverted(SheetAt(x, 0)) : SheetAt(x, 0)) << x;
    EXPECT_EQ(image.pixel(x, bottom), (x + bottom) % 2 == 0 ? inverted(SheetAt(x, bottom)) : SheetAt(x, bottom))
        << x;
  }
  for (int y = 1; y < bottom; ++y) {
    EXPECT_EQ(image.pixel(0, y), y % 2 == 0 ? inverted(SheetAt(0, y)) : SheetAt(0, y)) << y;
    EXPECT_EQ(image.pixel(60, y), SheetAt(60, y)) << "inside the frame " << y;
  }
  EXPECT_EQ(image.pixel(30, 25), SheetAt(30, 25)) << "below the frame";
}

TEST_F(TimgLBoxTest, TagOneKeepsThePictureUnderSelectedItems) {
  addItems(8);
  list.setOnDrawItem([](TimgLBox& box, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
    box.drawItemBackground(canvas, index, rect, state);
  });
  list.item(7)->setSelected(true);

  // Item i shows row (i mod 6) of the picture, repeated every 49 pixels.
  const auto itemPixel = [](int index, int x, int y) {
    return CoordinateAt(x % (kPictureWidth - 1), (index % 6) * kItemHeight + y - index * kItemHeight);
  };
  for (const int tag : {0, 1}) {
    list.setTag(tag);
    showWithViewport(QSize(120, 90));
    const QImage image = snapshot();
    for (int y = 60; y < 80; ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int index = y / kItemHeight;
        const QRgb expected = index == 7 && tag != 1 ? kHighlight : itemPixel(index, x, y);
        ASSERT_EQ(image.pixel(x, y), expected) << "tag " << tag << " at " << x << "," << y;
      }
  }
}

TEST_F(TimgLBoxTest, HandlerGetsThePreparedCanvas) {
  addItems(3);
  list.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
  list.item(1)->setSelected(true);
  struct Seen {
    QColor brush, pen;
    QFont font;
    QRect rect;
    bool selected;
  };
  std::map<int, Seen> seen;
  list.setOnDrawItem([&](TimgLBox& box, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
    EXPECT_EQ(&box, &list);
    seen[index] = {canvas.brush().color(), canvas.pen().color(), canvas.font(), rect,
                   bool(state & QStyle::State_Selected)};
  });
  showWithViewport(QSize(100, 50));
  snapshot();

  ASSERT_EQ(seen.size(), 3u);
  const QPalette colours = list.palette();
  for (const auto& [index, s] : seen) {
    SCOPED_TRACE(index);
    EXPECT_EQ(s.selected, index == 1);
    EXPECT_EQ(s.brush, index == 1 ? QColor(kHighlight) : QColor(kListColour));
    EXPECT_EQ(s.pen, colours.color(QPalette::Active, index == 1 ? QPalette::HighlightedText : QPalette::Text));
    EXPECT_EQ(s.font, list.font());
    EXPECT_EQ(s.rect, QRect(0, index * kItemHeight, 100, kItemHeight));
  }
}

TEST_F(TimgLBoxTest, ItemsAreNeverPrefilled) {
  addItems(3);
  list.setOnDrawItem([](TimgLBox&, QPainter&, int, const QRect&, QStyle::State) {});
  list.item(1)->setSelected(true);
  list.setCurrentRow(1);
  showWithViewport(QSize(80, 60));
  list.activateWindow();
  list.setFocus();
  QApplication::processEvents();

  // Rendered without a window background: whatever the list box adds to an
  // item would cover the sentinel.
  const QRgb sentinel = qRgb(1, 2, 3);
  QImage image(list.viewport()->size(), QImage::Format_RGB32);
  image.fill(sentinel);
  list.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixel(x, y), y < 3 * kItemHeight ? sentinel : SheetAt(x, y)) << x << "," << y;
}

TEST_F(TimgLBoxTest, WithoutPictureTheListIsPlain) {
  addItems(2);
  showWithViewport(QSize(80, 60));
  // No handler: items are filled with the list colour, and so is the rest,
  // both for a picture too short to back an item and for none at all.
  for (const QPixmap& picture : {CoordinatePixmap(kPictureWidth, kItemHeight - 1), QPixmap()}) {
    list.setBackgroundPicture(picture);
    const QImage image = snapshot();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), kListColour) << x << "," << y;
  }

  // A handler that asks for the item background gets the brush fill too.
  list.setOnDrawItem([](TimgLBox& box, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
    box.drawItemBackground(canvas, index, rect, state);
  });
  const QImage image = snapshot();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixel(x, y), kListColour) << x << "," << y;
}

}  // namespace
}  // namespace kv
