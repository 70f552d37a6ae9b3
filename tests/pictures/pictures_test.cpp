// The pictures the two programs load: each name they ask for is there, with a
// size and make-up that fit the place it is shown in.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QStringList>

#include "resources/pictures/pictures.h"
#include "tests/pictures/picture_measures.h"

namespace {

using kv::test::BandHasColourAndOthers;
using kv::test::ColumnStep;
using kv::test::MeanDifference;
using kv::test::RowStep;

constexpr int kReportItemHeight = 19;
constexpr QRgb kStripKey = qRgb(0, 0, 255);

QImage Resource(const QString& name) { return QImage(":/bitmaps/" + name + ".png"); }

QString ProgramFile(const QString& name) { return QDir(KV_PROGRAM_DIR).filePath(name); }

class PicturesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { kv::InitPictures(); }
};

QStringList Numbered(int first, int count) {
  QStringList names;
  for (int i = 0; i < count; ++i) names << QString::number(first + i);
  return names;
}

// Every resource name the programs ask for, and nothing more.
QStringList ResourceNames() {
  QStringList names = {
      "365",     "3256",     "1165",   "11256",   "2665",   "26256",   "3465", "4256",  // by colour depth
      "repo265", "repo2256", "sum265", "sum2256", "sum165", "sum1256",                 // report strips
      "repo165", "Repo165",  "RepoL",                                                  // report backgrounds
      "update",  "karvelon", "setup_language", "setup_info"};
  names << Numbered(1, 35) << Numbered(331, 30);
  return names;
}

TEST_F(PicturesTest, EveryNameLoadsAndNoOtherPictureIsCompiledIn) {
  QSet<QString> expected;
  for (const QString& name : ResourceNames()) {
    EXPECT_FALSE(Resource(name).isNull()) << name.toStdString();
    expected.insert(name + ".png");
  }
  const QStringList present = QDir(":/bitmaps").entryList(QDir::Files);
  EXPECT_EQ(QSet<QString>(present.begin(), present.end()), expected);
}

struct StripCase {
  const char* name;
  int frames;
  int widest;  // the frame must end before the line's text starts
};

TEST_F(PicturesTest, StripsAreFramesOneReportLineHighWithTransparentParts) {
  const StripCase cases[] = {
      {"repo265", 6, 122 - 4}, {"repo2256", 6, 122 - 4}, {"sum265", 3, 1024 - 168},
      {"sum2256", 3, 1024 - 168}, {"sum165", 3, 1024 - 168}, {"sum1256", 3, 1024 - 168},
  };
  for (const StripCase& strip : cases) {
    SCOPED_TRACE(strip.name);
    const QImage image = Resource(strip.name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.height(), strip.frames * kReportItemHeight);
    EXPECT_LE(image.width(), strip.widest);
    EXPECT_FALSE(image.hasAlphaChannel()) << "transparency is the pure blue key, not alpha";
    for (int frame = 0; frame < strip.frames; ++frame) {
      EXPECT_TRUE(BandHasColourAndOthers(image, frame * kReportItemHeight, kReportItemHeight, kStripKey))
          << "frame " << frame << " should show part of the picture on the key colour";
    }
  }
}

// The 256-colour copy of each picture chosen by colour depth: same size, a
// palette of at most 256 colours, the same look, and for the strips exactly
// the same transparent pixels.
TEST_F(PicturesTest, RestrictedPaletteCopiesMatchTheirFullColourPictures) {
  const char* pairs[][2] = {{"365", "3256"},       {"1165", "11256"},  {"2665", "26256"}, {"3465", "4256"},
                            {"repo265", "repo2256"}, {"sum265", "sum2256"}, {"sum165", "sum1256"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[1]);
    const QImage full = Resource(pair[0]).convertToFormat(QImage::Format_RGB32);
    const QImage restricted = Resource(pair[1]);
    ASSERT_EQ(restricted.size(), full.size());
    EXPECT_EQ(restricted.format(), QImage::Format_Indexed8);
    EXPECT_LE(restricted.colorCount(), 256);
    const QImage shown = restricted.convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(MeanDifference(full, shown), 6.0);
    int keyMismatches = 0;
    for (int y = 0; y < full.height(); ++y) {
      for (int x = 0; x < full.width(); ++x) {
        const bool keyInFull = (full.pixel(x, y) | 0xFF000000u) == kStripKey;
        const bool keyInRestricted = (shown.pixel(x, y) | 0xFF000000u) == kStripKey;
        if (keyInFull != keyInRestricted) ++keyMismatches;
      }
    }
    EXPECT_EQ(keyMismatches, 0);
  }
}

struct AnimationCase {
  const char* what;
  int firstResource;
  int frames;
  QSize paintBox;  // empty: the paint box's size is the window's choice
};

// Frames are drawn over each other without clearing, so they are opaque and
// all of one size; the loop moves on every frame, the last one included, and
// closes without a jump.
TEST_F(PicturesTest, AnimationFramesShareASizeAndLoopSmoothly) {
  const AnimationCase cases[] = {
      {"log viewer earth", 1, 35, QSize(67, 56)},
      {"action window", 331, 30, QSize()},
  };
  for (const AnimationCase& animation : cases) {
    SCOPED_TRACE(animation.what);
    std::vector<QImage> frames;
    for (int i = 0; i < animation.frames; ++i) {
      frames.push_back(Resource(QString::number(animation.firstResource + i)).convertToFormat(QImage::Format_ARGB32));
      ASSERT_FALSE(frames.back().isNull());
      ASSERT_EQ(frames.back().size(), frames.front().size());
    }
    if (!animation.paintBox.isEmpty()) {
      EXPECT_LE(frames.front().width(), animation.paintBox.width());
      EXPECT_LE(frames.front().height(), animation.paintBox.height());
    }
    double largestStep = 0;
    for (int i = 0; i < animation.frames; ++i) {
      const QImage& frame = frames[i];
      EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32), frame)
          << "frame " << i << " has transparent pixels";
      if (i + 1 < animation.frames) {
        const double step = MeanDifference(frame, frames[i + 1]);
        EXPECT_GT(step, 0.0) << "frames " << i << " and " << i + 1 << " are the same";
        largestStep = std::max(largestStep, step);
      }
    }
    const double wrap = MeanDifference(frames.back(), frames.front());
    EXPECT_GT(wrap, 0.0) << "the loop stalls on a repeated frame";
    EXPECT_LE(wrap, 1.5 * largestStep) << "the loop jumps";
  }
}

struct TileCase {
  const char* name;
  bool programFile;
  int itemHeight;  // 0: cut by the item height of whatever list shows it
};

// Tiled backgrounds are laid a picture width less one apart across items and
// a picture width apart below them; down they repeat by whole rows, and below
// the folder tree by the picture height less one. Each of these seams must be
// no sharper than the colour steps next to it.
TEST_F(PicturesTest, TiledBackgroundsRepeatWithoutSeams) {
  const TileCase cases[] = {{"365", false, 0},
                            {"40.bmp", true, 0},
                            {"repo165", false, kReportItemHeight},
                            {"RepoL", false, kReportItemHeight}};
  for (const TileCase& tile : cases) {
    SCOPED_TRACE(tile.name);
    const QImage image = tile.programFile ? QImage(ProgramFile(tile.name)) : Resource(tile.name);
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    EXPECT_GE(h, 5 * 24) << "a background must be several items high";
    if (tile.itemHeight > 0) {
      EXPECT_EQ(h % tile.itemHeight, 0);
    }

    constexpr int kTolerance = 2;
    for (int step : {w - 1, w}) {
      SCOPED_TRACE("across every " + std::to_string(step));
      const int seam = ColumnStep(image, step - 1, 0);
      const int nearby = std::max(ColumnStep(image, step - 2, step - 1), ColumnStep(image, 0, 1));
      EXPECT_LE(seam, nearby + kTolerance);
    }
    for (int step : {h - 1, h}) {
      SCOPED_TRACE("down every " + std::to_string(step));
      const int seam = RowStep(image, step - 1, 0);
      const int nearby = std::max(RowStep(image, step - 2, step - 1), RowStep(image, 0, 1));
      EXPECT_LE(seam, nearby + kTolerance);
    }
  }
}

TEST_F(PicturesTest, ReportBackgroundsSpanTheReportsScrollWidth) {
  for (const char* name : {"repo165", "Repo165", "RepoL"}) {
    EXPECT_GE(Resource(name).width(), 1024) << name;
  }
}

TEST_F(PicturesTest, WindowBackgroundCoversTheLargestWindow) {
  for (const char* name : {"1165", "11256"}) {
    const QImage image = Resource(name);
    EXPECT_GE(image.width(), 648) << name;
    EXPECT_GE(image.height(), 465) << name;
  }
}

TEST_F(PicturesTest, ProgramIconHasATransparentBackground) {
  const QImage icon = Resource("karvelon");
  ASSERT_TRUE(icon.hasAlphaChannel());
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)), 255);
}

// "St2.bmp" fills the borderless splash window of 508 by 399 pixels; "40.bmp"
// backs the download-folder list. Both are real BMP files.
TEST(ProgramFolderPictures, AreBmpFilesThatLoad) {
  const struct {
    const char* name;
    QSize exactly;
  } cases[] = {{"St2.bmp", QSize(508, 399)}, {"40.bmp", QSize()}};
  for (const auto& picture : cases) {
    SCOPED_TRACE(picture.name);
    QFile file(ProgramFile(picture.name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    QImageReader reader(file.fileName());
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    if (!picture.exactly.isEmpty()) {
      EXPECT_EQ(image.size(), picture.exactly);
    }
  }
}

}  // namespace
