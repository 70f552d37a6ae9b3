#include <QApplication>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include "controls/stepbar/step_bar.h"
#include "controls/stepbar/step_bar_figures.h"
#include "tests/controls/pixel_probe.h"

namespace kv {
namespace {

using test::Snapshot;

struct FiguresCase {
  int clientWidth, value, max, redRight, percent;
};

TEST(StepBarFigures, RedEdgeAndPercentage) {
  const FiguresCase cases[] = {
      {100, 0, 0, -1, 0},                 // Max not set yet
      {100, 5, 0, -1, 0},                 // a value before Max: still nothing done
      {100, 0, 50, 0, 0},                 // nothing done
      {100, 50, 50, 100, 100},            // done: red to the client's right edge
      {100, 100, 50, 100, 99},            // twice Max: clipped, never claims 100
      {100, 101, 100, 100, 99},           // just past Max
      {100, 1, 3, 33, 33},                // rounds down below one half
      {100, 2, 3, 67, 67},                // rounds up from one half
      {200, 1, 200, 1, 1},                // an exact half rounds up
      {100, 2147483647, 1, 100, 99},      // no overflow at the largest value
      {100, -10, 50, -1, 0},              // a negative value shows nothing done
  };
  for (const FiguresCase& c : cases) {
    const StepBarFigures f = ComputeStepBarFigures(c.clientWidth, c.value, c.max);
    EXPECT_EQ(f.redRight, c.redRight) << c.value << "/" << c.max;
    EXPECT_EQ(f.percent, c.percent) << c.value << "/" << c.max;
  }
}

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kPanel = qRgb(250, 250, 250);

// A bar whose percentage is written in a transparent colour, so that every
// pixel left is the bar's or the panel's.
void MakeTextless(StepBar& bar) {
  QPalette colours = bar.palette();
  colours.setColor(QPalette::Window, QColor(kPanel));
  colours.setColor(QPalette::WindowText, QColor(0, 0, 0, 0));
  bar.setPalette(colours);
}

struct BarCase {
  int bevel, value, max;
  int redRight;  // exclusive; -1 for no red
};

// Every pixel of the bar against the painting rules: red between B and the
// red edge on the rows B to H - 2B, the panel colour from the red edge to
// W - 2B, and no red anywhere else.
TEST(StepBar, PaintsRedPartWithinTheInset) {
  const int width = 120, height = 24;
  const BarCase cases[] = {
      {1, 0, 0, -1},          // Max 0
      {1, 30, 30, width},     // v = Max: red reaches the client's right edge
      {1, 60, 30, width},     // v = 2 x Max: clipped by the panel
      {1, 1, 4, 30},          // a quarter of the full client width
      {2, 30, 30, width},     // a wider bevel: inset 2 on the left and top, 4 at the bottom
      {2, 1, 4, 30},
  };
  for (const BarCase& c : cases) {
    StepBar bar;
    bar.resize(width, height);
    bar.setLineWidth(c.bevel);
    MakeTextless(bar);
    bar.setMax(c.max);
    bar.setProgress(c.value);
    const QImage image = Snapshot(bar);
    const int top = c.bevel, bottom = height - 2 * c.bevel, insetRight = width - 2 * c.bevel;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool barRow = y >= top && y < bottom;
        const QRgb pixel = image.pixel(x, y);
        SCOPED_TRACE(testing::Message() << "bevel " << c.bevel << " v " << c.value << " max " << c.max << " at "
                                        << x << "," << y);
        if (barRow && x >= c.bevel && x < c.redRight)
          ASSERT_EQ(pixel, kRed);
        else if (barRow && x >= std::max(c.redRight, 0) && x < insetRight)
          ASSERT_EQ(pixel, kPanel);
        else
          ASSERT_NE(pixel, kRed);
      }
    }
  }
}

TEST(StepBar, PercentageIsCentredInTheWholeClient) {
  StepBar bar;
  bar.resize(200, 40);
  QPalette colours = bar.palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::blue);
  bar.setPalette(colours);
  bar.setLineWidth(4);  // a lopsided inset must not move the text
  bar.setMax(10);
  bar.setProgress(3);

  const QImage image = Snapshot(bar);
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qBlue(p) - qGreen(p) > 100) ink |= QRect(x, y, 1, 1);
    }
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.center().x(), 100, 2);
  EXPECT_NEAR(ink.center().y(), 20, 2);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(StepBar, OnlyProgressRepaints) {
  StepBar bar;
  bar.resize(100, 20);
  bar.show();
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);

  bar.setMax(50);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0) << "setting Max must wait for the next paint";

  bar.setProgress(25);
  EXPECT_GE(counter.paints, 1) << "setting progress paints at once";
  EXPECT_EQ(bar.progress(), 25);
  EXPECT_EQ(bar.Max(), 50);
  bar.removeEventFilter(&counter);
}

}  // namespace
}  // namespace kv
