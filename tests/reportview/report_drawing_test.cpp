// Drawing report lines: pictures from the strips, fonts, colours, the detail
// column and the background, checked pixel by pixel against what the line
// should look like.

#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

#include "controls/imagelistbox/timg_lbox.h"
#include "tests/support/gui/gui_test.h"
#include "ui/reportdrawing/report_drawing.h"

namespace kv {
namespace {

using namespace ReportFlags;

constexpr int kItemHeight = 19;
constexpr int kLineWidth = 320;
constexpr QRgb kListColour = qRgb(10, 20, 30);
constexpr QRgb kHighlight = qRgb(200, 0, 200);
constexpr QRgb kTextColour = qRgb(255, 255, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);
// What the image holds before drawing: any pixel still this was not drawn.
constexpr QRgb kUntouched = qRgb(1, 2, 3);

// The strips are 20 pixels wide, three frames high; frame k is one colour with
// a pure blue band across columns 5 to 9.
constexpr int kStripWidth = 20;
constexpr int kStripFrames = 3;
QRgb StripColour(int frame) { return qRgb(50 + 60 * frame, 100, 0); }
bool InBlueBand(int stripX) { return stripX >= 5 && stripX < 10; }

QPixmap MakeStrip() {
  QImage strip(kStripWidth, kStripFrames * kItemHeight, QImage::Format_RGB32);
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < kStripWidth; ++x)
      strip.setPixel(x, y, InBlueBand(x) ? qRgb(0, 0, 255) : StripColour(y / kItemHeight));
  return QPixmap::fromImage(strip);
}

// A background whose every pixel tells where it came from; three item rows.
QRgb BackgroundAt(int x, int y) { return qRgb(x, y, 77); }
QPixmap MakeBackground() {
  QImage picture(60, 3 * kItemHeight, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, BackgroundAt(x, y));
  return QPixmap::fromImage(picture);
}

QFont ListFont() {
  QFont font;
  font.setPixelSize(11);
  font.setBold(true);
  return font;
}

QFont EngineLineFont(bool bold) {
  QFont font = ListFont();
  font.setPointSize(9);
  font.setBold(bold);
  return font;
}

// Text as DrawReportEntry is expected to put it: top-left corner at (x, 0).
struct Ink {
  int x;
  QFont font;
  QRgb colour;
  QString text;
};

void Write(QImage& image, const std::vector<Ink>& inks) {
  QPainter painter(&image);
  for (const Ink& ink : inks) {
    painter.setFont(ink.font);
    painter.setPen(QColor(ink.colour));
    painter.drawText(QRect(ink.x, 0, std::max(1, image.width() - ink.x), kItemHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, ink.text);
  }
}

QImage Filled(QRgb colour) {
  QImage image(kLineWidth, kItemHeight, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A plain line: the fill and its texts.
QImage Expected(QRgb fill, const std::vector<Ink>& inks) {
  QImage image = Filled(fill);
  Write(image, inks);
  return image;
}

// Frame `frame` of the test strip at x = left, its blue band in `fill`.
void PutFrame(QImage& image, int left, int frame, QRgb fill) {
  for (int y = 0; y < kItemHeight; ++y)
    for (int x = 0; x < kStripWidth; ++x)
      if (left + x >= 0 && left + x < image.width())
        image.setPixel(left + x, y, InBlueBand(x) ? fill : StripColour(frame));
}

// Reports the first differing pixel rather than two images.
testing::AssertionResult SameImage(const QImage& actual, const QImage& expected) {
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (actual.pixel(x, y) != expected.pixel(x, y))
        return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << actual.pixel(x, y)
                                           << ", expected " << expected.pixel(x, y);
  return testing::AssertionSuccess();
}

class ReportDrawingTest : public test::GuiTest {
 protected:
  void SetUp() override {
    list.setItemHeight(kItemHeight);
    list.setFont(ListFont());
    strips.Set(ReportStrip::HeaderStrip, MakeStrip());
    strips.Set(ReportStrip::SummaryStripClean, MakeStrip());
  }

  // Draws item `index` as the list box hands it over: its font, the list
  // colour or the highlight as brush, the matching text colour as pen.
  QImage Draw(int index, QStyle::State state = QStyle::State_None, int rectLeft = 0) {
    QImage image = Filled(kUntouched);
    QPainter canvas(&image);
    const bool selected = state & QStyle::State_Selected;
    canvas.setFont(list.font());
    canvas.setBrush(QColor(selected ? kHighlight : kListColour));
    canvas.setPen(QColor(kTextColour));
    DrawReportEntry(sources, list, canvas, index, QRect(rectLeft, 0, kLineWidth - rectLeft, kItemHeight), state);
    return image;
  }

  ReportEntry& Add(const char* text, const char* detail, std::uint32_t flags) {
    return report.AddReportEntry(text, detail, flags);
  }

  TimgLBox list;
  ReportList report;
  StatusWords words{"ARCH", "AUTO", "INF", "COP", "MOV", "CL", "CF", "DEL", "TO", "FAIL"};
  ReportStrips strips;
  ReportDrawingSources sources{report, words, strips};
};

struct PictureCase {
  const char* name;
  ReportStrip strip;
  int frame;
  int left;
  int textLeft;
  bool selected;
  int rectLeft;  // below 0: the list is scrolled sideways
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class ReportPictureTest : public ReportDrawingTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(ReportPictureTest, FrameAtLeftTextAtTextLeftBlueInTheBrushColour) {
  const PictureCase& c = GetParam();
  ReportList::AttachReportPicture(Add("Header", "", 0), c.strip, c.frame, c.left, c.textLeft);
  const QRgb fill = c.selected ? kHighlight : kListColour;

  QImage expected = Expected(fill, {{c.rectLeft + c.textLeft, ListFont(), kTextColour, "Header"}});
  PutFrame(expected, c.rectLeft + c.left, c.frame, fill);
  // A line scrolled sideways starts left of the image; its left part is not seen.
  EXPECT_TRUE(SameImage(Draw(0, c.selected ? QStyle::State_Selected : QStyle::State_None, c.rectLeft), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReportPictureTest,
    testing::Values(PictureCase{"HeaderLine", ReportStrip::HeaderStrip, 1, 4, 122, false, 0},
                    PictureCase{"SummaryLine", ReportStrip::SummaryStripClean, 2, 168, 16, false, 0},
                    PictureCase{"SelectedLineBlueTakesHighlight", ReportStrip::HeaderStrip, 0, 4, 122, true, 0},
                    PictureCase{"ScrolledSidewaysMovesFrameWithText", ReportStrip::HeaderStrip, 2, 14, 122, false,
                                -10}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST_F(ReportDrawingTest, FrameOutsideTheStripLeavesTheBackgroundAndKeepsTheTextPlace) {
  ReportList::AttachReportPicture(Add("Header", "", 0), ReportStrip::HeaderStrip, kStripFrames, 4, 122);
  EXPECT_TRUE(SameImage(Draw(0), Expected(kListColour, {{122, ListFont(), kTextColour, "Header"}})));
}

TEST_F(ReportDrawingTest, StripNotLoadedDrawsTheLineWithoutPictureAtSixteen) {
  // Screens with fewer colours load no strips; the infected summary strip is
  // missing here.
  ReportList::AttachReportPicture(Add("Summary", "", 0), ReportStrip::SummaryStripInfected, 0, 168, 16);
  EXPECT_TRUE(SameImage(Draw(0), Expected(kListColour, {{16, ListFont(), kTextColour, "Summary"}})));
}

struct LineCase {
  const char* name;
  const char* text;
  const char* detail;
  std::uint32_t flags;
  bool withPicture;
  std::vector<Ink> inks;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReportLineTest : public ReportDrawingTest, public testing::WithParamInterface<LineCase> {};

TEST_P(ReportLineTest, DrawsTheTextsInTheirFontsAndPlaces) {
  const LineCase& c = GetParam();
  ReportEntry& entry = Add(c.text, c.detail, c.flags);
  QImage expected = Expected(kListColour, c.inks);
  if (c.withPicture) {
    ReportList::AttachReportPicture(entry, ReportStrip::HeaderStrip, 0, 4, 122);
    PutFrame(expected, 4, 0, kListColour);
  }
  EXPECT_TRUE(SameImage(Draw(0), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReportLineTest,
    testing::Values(
        LineCase{"EngineLineSmallNotBold", "/data/a.exe", "Eicar", rfInfectedFile | EngineColumn, false,
                 {{16, EngineLineFont(false), kTextColour, "/data/a.exe INF Eicar"}}},
        LineCase{"EngineLineSmallNotBoldWithPicture", "Engine", "", EngineColumn, true,
                 {{122, EngineLineFont(false), kTextColour, "Engine"}}},
        LineCase{"DetailColumnAt140KeepsListFont", "Files", "12", rfDetailColumn | SummaryColumn, false,
                 {{16, ListFont(), kTextColour, "Files"}, {140, ListFont(), kTextColour, "12"}}},
        LineCase{"DetailWithoutDetailColumnNotDrawn", "Files", "12", SummaryColumn, false,
                 {{16, ListFont(), kTextColour, "Files"}}},
        LineCase{"InfectedArchiveYellowBold", "/data/b.zip", "", rfInfectedArchive | EngineColumn, false,
                 {{16, EngineLineFont(true), kYellow, "/data/b.zip ARCH"}}},
        LineCase{"BlankSeparatorIsBackgroundOnly", "", "", 0, false, {}},
        LineCase{"TextIsUtf8", "/data/perch\xC3\xA9", "", 0, false,
                 {{16, ListFont(), kTextColour, QString::fromUtf8("/data/perch\xC3\xA9")}}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(ReportDrawingTest, TheFontsUnderTestLookDifferent) {
  // Guards the table above: were the fonts to render alike, it would prove nothing.
  const QString text = "/data/a.exe INF Eicar";
  const QImage list = Expected(kListColour, {{16, ListFont(), kTextColour, text}});
  EXPECT_FALSE(SameImage(Expected(kListColour, {{16, EngineLineFont(false), kTextColour, text}}), list));
  EXPECT_FALSE(SameImage(Expected(kListColour, {{16, EngineLineFont(true), kTextColour, text}}),
                         Expected(kListColour, {{16, EngineLineFont(false), kTextColour, text}})));
}

TEST_F(ReportDrawingTest, CanvasGetsItsFontAndColourBack) {
  Add("/data/b.zip", "", rfInfectedArchive | EngineColumn);
  QImage image = Filled(kUntouched);
  QPainter canvas(&image);
  canvas.setFont(ListFont());
  canvas.setBrush(QColor(kListColour));
  canvas.setPen(QColor(kTextColour));
  DrawReportEntry(sources, list, canvas, 0, QRect(0, 0, kLineWidth, kItemHeight), QStyle::State_None);
  EXPECT_EQ(canvas.font(), ListFont());
  EXPECT_EQ(canvas.pen().color(), QColor(kTextColour));
}

TEST_F(ReportDrawingTest, DrawsNothingWhileTheReportIsHiddenOrTheIndexHasNoEntry) {
  Add("one", "", 0);
  const QImage untouched = Filled(kUntouched);
  EXPECT_TRUE(SameImage(Draw(1), untouched)) << "past the last entry";
  EXPECT_TRUE(SameImage(Draw(-1), untouched)) << "no item";
  report.ClearReport();
  EXPECT_TRUE(SameImage(Draw(0), untouched)) << "after ClearReport";
  Add("again", "", 0);
  EXPECT_FALSE(SameImage(Draw(0), untouched)) << "the next entry shows the report again";
}

struct BackgroundCase {
  const char* name;
  int tag;
  bool selected;
  bool picture;  // true: the item shows its row of the picture; false: the brush fill
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class ReportBackgroundTest : public ReportDrawingTest, public testing::WithParamInterface<BackgroundCase> {};

TEST_P(ReportBackgroundTest, SelectedLineKeepsThePictureOnlyWhenTagIsOne) {
  const BackgroundCase& c = GetParam();
  list.setBackgroundPicture(MakeBackground());
  list.setTag(c.tag);
  Add("", "", 0);
  Add("", "", 0);  // item 1 shows the picture's second row
  const QImage drawn = Draw(1, c.selected ? QStyle::State_Selected : QStyle::State_None);
  for (int y = 0; y < kItemHeight; ++y)
    for (int x = 0; x < 59; ++x)
      ASSERT_EQ(drawn.pixel(x, y), c.picture ? BackgroundAt(x, kItemHeight + y) : kHighlight) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Selection, ReportBackgroundTest,
                         testing::Values(BackgroundCase{"SelectedTagOne", 1, true, true},
                                         BackgroundCase{"SelectedTagZero", 0, true, false},
                                         BackgroundCase{"NotSelectedTagZero", 0, false, true}),
                         [](const testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.name); });

TEST_F(ReportDrawingTest, PictureIsNotPaintedUnderTheFrame) {
  // The frame covers its own pixels; the background must not be drawn there
  // first, which a strip with see-through pixels would show.
  QImage seeThrough(kStripWidth, kItemHeight, QImage::Format_ARGB32);
  seeThrough.fill(Qt::transparent);
  strips.Set(ReportStrip::HeaderStrip, QPixmap::fromImage(seeThrough));
  list.setBackgroundPicture(MakeBackground());
  ReportList::AttachReportPicture(Add("", "", 0), ReportStrip::HeaderStrip, 0, 4, 122);
  const QImage drawn = Draw(0);
  EXPECT_EQ(drawn.pixel(3, 5), BackgroundAt(3, 5));
  EXPECT_EQ(drawn.pixel(4, 5), kUntouched);
  EXPECT_EQ(drawn.pixel(4 + kStripWidth - 1, 5), kUntouched);
  EXPECT_EQ(drawn.pixel(4 + kStripWidth, 5), BackgroundAt(4 + kStripWidth, 5));
}

TEST(ReportStripsTest, ColourDepthChoosesTheSet) {
  struct Case {
    int depth;
    std::vector<QString> loaded;
  };
  const std::vector<Case> cases = {
      {32, {"repo265", "sum265", "sum165"}}, {24, {"repo265", "sum265", "sum165"}},
      {16, {"repo265", "sum265", "sum165"}}, {15, {}},
      {8, {"repo2256", "sum2256", "sum1256"}}, {4, {}},
      {1, {}},
  };
  for (const Case& c : cases) {
    std::vector<QString> asked;
    const ReportStrips strips = ReportStrips::Load(c.depth, [&asked](const QString& name) {
      asked.push_back(name);
      QPixmap picture(4, 4);
      picture.fill(Qt::red);
      return picture;
    });
    EXPECT_EQ(asked, c.loaded) << c.depth << " bits";
    EXPECT_EQ(strips.HasStrips(), !c.loaded.empty()) << c.depth << " bits";
    EXPECT_EQ(strips.Get(ReportStrip::HeaderStrip) != nullptr, !c.loaded.empty()) << c.depth << " bits";
  }
}

TEST(ReportStripsTest, NoneAndMissingPicturesGiveNoStrip) {
  ReportStrips strips = ReportStrips::Load(32, [](const QString& name) {
    return name == "sum165" ? QPixmap() : QPixmap(4, 4);
  });
  EXPECT_EQ(strips.Get(ReportStrip::None), nullptr);
  EXPECT_EQ(strips.Get(ReportStrip::SummaryStripInfected), nullptr);
  EXPECT_NE(strips.Get(ReportStrip::SummaryStripClean), nullptr);
  strips.Clear();
  EXPECT_FALSE(strips.HasStrips());
}

}  // namespace
}  // namespace kv
