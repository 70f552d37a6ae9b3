// The program's own pictures reach the report windows under the names they
// ask for, and the strips' key colour is painted over in both colour sets.

#include <QPainter>
#include <gtest/gtest.h>

#include "controls/imagelistbox/timg_lbox.h"
#include "ui/reportdrawing/report_drawing.h"
#include "ui/logviewer/log_viewer.h"
#include "tests/support/gui/gui_test.h"

namespace kv {
namespace {

// Height in pixels of one list item and of one strip frame, so frame k of a strip starts at row k
// * 19.
constexpr int kItemHeight = 19;
// Pure blue, the colour the strips carry wherever the list colour should show through.
constexpr QRgb kKey = qRgb(0, 0, 255);
constexpr QRgb kListColour = qRgb(0, 0, 128);

// The program's pictures are ready in every GUI test.
using ProgramPicturesTest = test::GuiTest;

// QRect's right() and bottom() are the last column and row, hence the inclusive bounds.
int CountPixels(const QImage& image, QRect area, QRgb colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == colour;
  return count;
}

TEST_F(ProgramPicturesTest, EveryFrameOfTheStripsIsDrawnWithItsKeyInTheListColour) {
  const struct {
    int depth;
    ReportStrip strip;
  } cases[] = {
      {32, ReportStrip::HeaderStrip},       {32, ReportStrip::SummaryStripClean},
      {32, ReportStrip::SummaryStripInfected}, {8, ReportStrip::HeaderStrip},
      {8, ReportStrip::SummaryStripClean},  {8, ReportStrip::SummaryStripInfected},
  };
  TimgLBox list;
  list.setItemHeight(kItemHeight);
  StatusWords words;
  for (const auto& c : cases) {
    // Each depth picks its own colour set, so all three strips are checked at 32 and at 8 bits.
    const ReportStrips strips = ReportStrips::Load(c.depth);
    const QPixmap* strip = strips.Get(c.strip);
    ASSERT_NE(strip, nullptr) << c.depth << " bits";
    const QImage stripImage = strip->toImage().convertToFormat(QImage::Format_RGB32);
    // Rounded down, so a 57-pixel-high strip gives 3 frames.
    const int frames = strip->height() / kItemHeight;
    ASSERT_GT(frames, 0);

    ReportList report;
    for (int frame = 0; frame < frames; ++frame)
      ReportList::AttachReportPicture(report.AddReportEntry("", "", 0), c.strip, frame, 4, 200);
    const ReportDrawingSources sources{report, words, strips};
    for (int frame = 0; frame < frames; ++frame) {
      SCOPED_TRACE(testing::Message() << c.depth << " bits, frame " << frame);
      QImage line(300, kItemHeight, QImage::Format_RGB32);
      QPainter canvas(&line);
      // The brush is what DrawReportEntry should paint where the strip has its key.
      canvas.setBrush(QColor(kListColour));
      DrawReportEntry(sources, list, canvas, frame, line.rect(), QStyle::State_None);
      canvas.end();
      const QRect drawn(4, 0, strip->width(), kItemHeight);
      // Without key pixels in the source frame, the two checks below would pass without testing
      // anything.
      const int keyPixels = CountPixels(stripImage, QRect(0, frame * kItemHeight, strip->width(), kItemHeight), kKey);
      EXPECT_GT(keyPixels, 0);
      EXPECT_EQ(CountPixels(line, drawn, kKey), 0);
      // At least, not equal: the strip may already hold the list colour outside its key.
      EXPECT_GE(CountPixels(line, drawn, kListColour), keyPixels);
    }
  }
}

TEST_F(ProgramPicturesTest, BackgroundsAndAnimationFramesAreFound) {
  for (const char* name : {"Repo165", "RepoL"}) EXPECT_FALSE(LoadResourcePicture(name).isNull()) << name;
  ViewerAnimation animation;
  animation.WindowOpened();
  // One tick per frame, so every frame the animation can show is checked once.
  for (int tick = 0; tick < ViewerAnimation::kFrameCount; ++tick) {
    animation.Tick();
    EXPECT_FALSE(animation.CurrentFrame().isNull()) << "frame " << animation.FrameCounter();
  }
  animation.WindowClosed();
}

}  // namespace
}  // namespace kv
