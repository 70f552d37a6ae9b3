// The report window in its two uses: a log file view and the enlarged view of
// the live report, with the animation all open windows share.

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "controls/imagelistbox/timg_lbox.h"
#include "tests/support/gui/gui_test.h"
#include "ui/logviewer/log_viewer.h"

namespace kv {
namespace {

// The report box's plain background, seen wherever no picture is used.
constexpr QRgb kNavy = qRgb(0, 0, 128);
// The colour of the background picture that the test's loader hands out.
constexpr QRgb kBackgroundColour = qRgb(0, 90, 90);

// Each frame gets its own red value, seven per step, so one pixel tells which frame is shown:
// frame 35 gives red 245, still within 255.
QRgb FrameColour(int number) { return qRgb(7 * number, 0, 0); }

QPixmap SolidPicture(QSize size, QRgb colour) {
  QPixmap picture(size);
  picture.fill(QColor(colour));
  return picture;
}

class ReportWindowTest : public test::GuiTest {
 protected:
  // Closes only the windows that still exist; the QPointer is null for any already freed.
  void TearDown() override {
    for (const QPointer<TForm4>& window : windows)
      if (window) window->close();
    GuiTest::TearDown();
  }

  // The message lookup returns "m" followed by the number, so a title such as "m174" shows which
  // message was used. The picture loader records each name it is asked for and returns a solid
  // 100x190 picture.
  LogViewerServices Services(int colourDepth = 32) {
    return {[](MessageNumber number) { return "m" + std::to_string(number); }, animation, colourDepth,
            [this](const QString& name) {
              picturesAsked.push_back(name);
              return SolidPicture(QSize(100, 190), kBackgroundColour);
            }};
  }

  // Records the window so that TearDown closes it even if the test fails first.
  TForm4* Keep(TForm4* window) {
    windows.push_back(window);
    return window;
  }

  std::string WriteLog(const std::string& name, const std::string& bytes) {
    return folder.Write(name, bytes);
  }

  int framesLoaded = 0;
  // Counts the frame loads; each frame's name is read as a number and picks that frame's colour.
  ViewerAnimation animation{[this](const QString& name) {
    ++framesLoaded;
    return SolidPicture(QSize(67, 56), FrameColour(name.toInt()));
  }};
  std::vector<QString> picturesAsked;
  std::vector<QPointer<TForm4>> windows;
};

std::vector<QString> Items(const TimgLBox& list) {
  std::vector<QString> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i)->text());
  return items;
}

// Samples pixel (10,10) of the animation box, well inside a 67x56 frame.
QRgb AnimationPixel(TForm4& window) {
  return window.findChild<QWidget*>("PaintBox1")->grab().toImage().pixel(10, 10);
}

// Converting to RGB32 lets pixels be compared with qRgb values whatever format the grab returns.
QImage Snapshot(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// --- Log file view --------------------------------------------------------

TEST_F(ReportWindowTest, LogFileViewShowsOneItemPerLineThenABlank) {
  const std::string log = WriteLog("report.log", "first\r\nsecond\r\nthird\r\n");
  TForm4* window = Keep(TForm4::ShowLogFile(Services(), log));

  // Three log lines plus one trailing item holding a single space.
  EXPECT_EQ(Items(*window->ReportBox()), (std::vector<QString>{"first", "second", "third", " "}));
  EXPECT_TRUE(window->LogMode());
  EXPECT_TRUE(window->isVisible());
  // Log mode uses a fixed title rather than a message number.
  EXPECT_EQ(window->windowTitle(), "Logfile");
  EXPECT_EQ(window->ReportBox()->Tag(), 1);
  EXPECT_TRUE(window->findChild<QLabel*>("Label8")->isHidden());
  EXPECT_TRUE(window->findChild<QComboBox*>("ComboBox1")->isHidden());
  // Log mode asks only for "RepoL".
  EXPECT_EQ(picturesAsked, std::vector<QString>{"RepoL"});
  EXPECT_FALSE(window->ReportBox()->backgroundPicture().isNull());
}

TEST_F(ReportWindowTest, EmptyLogFileShowsOnlyTheBlank) {
  TForm4* window = Keep(TForm4::ShowLogFile(Services(), WriteLog("empty.log", "")));
  EXPECT_EQ(Items(*window->ReportBox()), std::vector<QString>{" "});
}

TEST_F(ReportWindowTest, UnreadableLogFileOpensNoWindow) {
  const std::string missing = folder / "missing.log";
  EXPECT_THROW(TForm4::ShowLogFile(Services(), missing), std::runtime_error);
  try {
    // Called a second time to read the message: message 452, a newline, then the path and the
    // system error text.
    TForm4::ShowLogFile(Services(), missing);
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "m452\n" + missing + ": No such file or directory");
  }
  // A failed open leaves no window and takes no share of the animation.
  EXPECT_EQ(animation.OpenWindows(), 0);
  for (QWidget* widget : QApplication::topLevelWidgets()) EXPECT_NE(widget->objectName(), "Form4");
}

TEST_F(ReportWindowTest, LogLinesAreWrittenSixteenPixelsIn) {
  // At 256 colours there is no picture: the lines lie on the plain navy.
  TForm4* window = Keep(TForm4::ShowLogFile(Services(8), WriteLog("one.log", "WWWW\r\n")));
  EXPECT_TRUE(window->ReportBox()->backgroundPicture().isNull());
  // Clearing the selection and the current item keeps any highlight from colouring the first row.
  window->ReportBox()->clearSelection();
  window->ReportBox()->setCurrentItem(nullptr);
  const QImage image = Snapshot(*window->ReportBox()->viewport());
  int firstInk = -1;
  // Scans columns from the left across the first 19 rows for the first pixel that is not navy; the
  // text must start between 16 and 19 pixels in.
  for (int x = 0; x < image.width() && firstInk < 0; ++x)
    for (int y = 0; y < 19; ++y)
      if (image.pixel(x, y) != kNavy) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 16);
  EXPECT_LT(firstInk, 20);
}

// --- The shared animation ---------------------------------------------------

TEST_F(ReportWindowTest, TwoLogViewersShareOneAnimation) {
  const std::string log = WriteLog("shared.log", "line\r\n");
  TForm4* first = Keep(TForm4::ShowLogFile(Services(), log));
  TForm4* second = Keep(TForm4::ShowLogFile(Services(), log));
  EXPECT_EQ(animation.OpenWindows(), 2);
  // kFrameCount loads in total, all made by the first window; the second loads none.
  EXPECT_EQ(framesLoaded, ViewerAnimation::kFrameCount) << "the frames are loaded once, by the first window";

  // One tick moves the counter from 0 to 1, and both windows show frame 1.
  animation.Tick();
  EXPECT_EQ(animation.FrameCounter(), 1);
  EXPECT_EQ(AnimationPixel(*first), FrameColour(1));
  EXPECT_EQ(AnimationPixel(*second), FrameColour(1));

  first->close();
  FreeClosedWindows();
  EXPECT_EQ(animation.OpenWindows(), 1);
  // With one window still open the frames stay loaded.
  EXPECT_TRUE(animation.FramesLoaded());
  animation.Tick();
  EXPECT_EQ(AnimationPixel(*second), FrameColour(2)) << "the second window keeps turning";

  second->close();
  FreeClosedWindows();
  EXPECT_EQ(animation.OpenWindows(), 0);
  // When the last window goes, the frames are dropped and no current frame is left.
  EXPECT_FALSE(animation.FramesLoaded());
  EXPECT_TRUE(animation.CurrentFrame().isNull());
}

TEST_F(ReportWindowTest, AnimationCounterGoesRoundOneToThirtyFive) {
  EXPECT_EQ(animation.FrameCounter(), 0);
  // The counter starts at 0, runs 1 to 35, then wraps to 1, so 0 is seen only before the first
  // tick.
  for (int tick = 0; tick < ViewerAnimation::kFrameCount; ++tick) animation.Tick();
  EXPECT_EQ(animation.FrameCounter(), 35);
  animation.Tick();
  EXPECT_EQ(animation.FrameCounter(), 1);
}

TEST_F(ReportWindowTest, ClosingAgainBeforeBeingFreedCountsOnce) {
  const std::string log = WriteLog("twice.log", "x\r\n");
  TForm4* first = Keep(TForm4::ShowLogFile(Services(), log));
  Keep(TForm4::ShowLogFile(Services(), log));
  QSignalSpy closed(first, &TForm4::FormClosed);
  first->close();
  // Closing a second time emits no second FormClosed and gives back no second share, so the other
  // window still holds its share.
  first->close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(animation.OpenWindows(), 1);
  EXPECT_TRUE(animation.FramesLoaded());
}

TEST_F(ReportWindowTest, WindowFreedWithItsParentGivesBackItsShare) {
  // The window is never closed, only deleted with its parent, and it still gives back its share so
  // the frames are dropped.
  auto* parent = new QWidget;
  TForm4::ShowLogFile(Services(), WriteLog("child.log", "x\r\n"), parent);
  EXPECT_EQ(animation.OpenWindows(), 1);
  delete parent;
  EXPECT_EQ(animation.OpenWindows(), 0);
  EXPECT_FALSE(animation.FramesLoaded());
}

// --- Enlarged report view ------------------------------------------------------

class EnlargedReportTest : public ReportWindowTest {
 protected:
  // memo1 only holds placeholders; the test expects the enlarged view to copy items from memo1.
  void SetUp() override {
    // As the main window does: one blank item in Memo1 per report entry.
    report.SetEntryAdded([this](std::size_t) { memo1.addItem(QStringLiteral(" ")); });
  }

  TForm4* Open(int colourDepth = 32) {
    // The window is given the report with its words and strips, the mirrored list and the menu
    // action that opens it.
    return Keep(TForm4::ShowEnlargedReport(Services(colourDepth), {{report, words, strips}, &memo1, &allarga}));
  }

  void AddEntries(int n) {
    for (int i = 0; i < n; ++i) report.AddReportEntry("/data/file", "", 0);
  }

  // Clears the report as a new scan run does.
  void ClearReport() {
    memo1.clear();
    report.ClearReport();
  }

  ReportList report;
  StatusWords words{"ARCH", "AUTO", "INF", "COP", "MOV", "CL", "CF", "DEL", "TO", "FAIL"};
  ReportStrips strips;
  TimgLBox memo1;
  // Disabled while the enlarged window is open and enabled again when it closes.
  QAction allarga{"Allargafinestra1"};
};

TEST_F(EnlargedReportTest, SetUpAndClose) {
  TForm4* window = Open();
  QSignalSpy closed(window, &TForm4::FormClosed);
  EXPECT_FALSE(window->LogMode());
  EXPECT_EQ(window->windowTitle(), "m174");
  EXPECT_EQ(window->ReportBox()->Tag(), 1);
  // The timer, not the constructor, fills the list.
  EXPECT_EQ(window->ReportBox()->count(), 0) << "filled by the timer";
  EXPECT_FALSE(allarga.isEnabled());
  EXPECT_FALSE(window->findChild<QComboBox*>("ComboBox1")->isHidden());

  const QPointer<TForm4> guard(window);
  window->close();
  EXPECT_TRUE(allarga.isEnabled());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(animation.OpenWindows(), 0);
  FreeClosedWindows();
  // The window deletes itself once closed windows are freed.
  EXPECT_TRUE(guard.isNull()) << "the window frees itself";
}

TEST_F(EnlargedReportTest, BackgroundPictureByColourDepth) {
  struct Case {
    int depth;
    std::vector<QString> asked;
    bool picture;
  };
  // At 8 bits no picture is asked for at all; at 16 and 32 both "RepoL" and "Repo165" are.
  for (const Case& c : {Case{32, {"RepoL", "Repo165"}, true}, Case{16, {"RepoL", "Repo165"}, true},
                        Case{8, {}, false}}) {
    picturesAsked.clear();
    TForm4* window = Open(c.depth);
    EXPECT_EQ(picturesAsked, c.asked) << c.depth << " bits";
    EXPECT_EQ(!window->ReportBox()->backgroundPicture().isNull(), c.picture) << c.depth << " bits";
    // Each window is closed so the next case starts with none open.
    window->close();
  }
}

TEST_F(EnlargedReportTest, MirrorsNewEntriesAndEmptiesAfterAClear) {
  TForm4* window = Open();
  std::vector<std::optional<Qt::CursorShape>> cursorWhileAdding;
  // Records the override cursor at each insertion, which shows both how many batches were inserted
  // and whether the wait cursor was up.
  QObject::connect(window->ReportBox()->model(), &QAbstractItemModel::rowsInserted, [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    cursorWhileAdding.push_back(cursor ? std::optional(cursor->shape()) : std::nullopt);
  });

  AddEntries(150);
  EXPECT_EQ(window->ReportBox()->count(), 0) << "nothing before the tick";
  // The timer slot is called directly instead of waiting for the timer.
  window->Timer1Timer();
  EXPECT_EQ(window->ReportBox()->count(), 150);
  EXPECT_EQ(window->MirroredCount(), 150);
  // The mirrored items have empty text; the lines are drawn from the report itself.
  EXPECT_EQ(Items(*window->ReportBox()), std::vector<QString>(150, QString())) << "the texts are not copied";
  // The 150 rows arrive in one insertion, made under the wait cursor.
  ASSERT_EQ(cursorWhileAdding.size(), 1u);
  EXPECT_EQ(cursorWhileAdding[0], Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the normal cursor is back";

  ClearReport();
  window->Timer1Timer();
  EXPECT_EQ(window->ReportBox()->count(), 0);
  // After a clear, the next tick empties the list and resets the mirrored count.
  EXPECT_EQ(window->MirroredCount(), 0);

  AddEntries(2);
  window->Timer1Timer();
  EXPECT_EQ(window->ReportBox()->count(), 2);
}

TEST_F(EnlargedReportTest, HourglassOnlyAboveOneHundredMissingItems) {
  TForm4* window = Open();
  std::optional<Qt::CursorShape> cursor;
  QObject::connect(window->ReportBox()->model(), &QAbstractItemModel::rowsInserted, [&] {
    cursor = QApplication::overrideCursor() ? std::optional(QApplication::overrideCursor()->shape()) : std::nullopt;
  });
  struct Case {
    int added;
    std::optional<Qt::CursorShape> cursor;
  };
  // 100 new items bring no wait cursor, 101 do, and a single later item does not; 100 + 101 + 1
  // gives the 202 rows.
  for (const Case& c : {Case{100, std::nullopt}, Case{101, Qt::WaitCursor}, Case{1, std::nullopt}}) {
    cursor.reset();
    AddEntries(c.added);
    window->Timer1Timer();
    EXPECT_EQ(cursor, c.cursor) << c.added << " new entries";
  }
  EXPECT_EQ(window->ReportBox()->count(), 202);
}

TEST_F(EnlargedReportTest, ClearedAndRefilledReportIsCopiedFromTheReportList) {
  TForm4* window = Open();
  AddEntries(5);
  window->Timer1Timer();
  ClearReport();
  AddEntries(3);
  window->Timer1Timer();
  // After a clear and refill the window holds the three new items, not five old ones plus three.
  EXPECT_EQ(Items(*window->ReportBox()), Items(memo1));
  EXPECT_EQ(window->MirroredCount(), 3);
}

TEST_F(EnlargedReportTest, LinesAreDrawnFromTheReport) {
  // An archive line is written in yellow: only the report entry can say so,
  // the mirrored item is empty.
  report.AddReportEntry("/data/b.zip", "", ReportFlags::rfInfectedArchive | ReportFlags::EngineColumn);
  // At 8 bits there is no picture, so yellow pixels can only come from the text.
  TForm4* window = Open(8);
  window->Timer1Timer();
  QApplication::processEvents();  // the list lays out its new item
  window->ReportBox()->clearSelection();
  window->ReportBox()->setCurrentItem(nullptr);
  const QImage image = Snapshot(*window->ReportBox()->viewport());
  int yellow = 0;
  // Counts yellow pixels across the first row's 19 pixel rows.
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < image.width(); ++x) yellow += image.pixel(x, y) == qRgb(255, 255, 0);
  EXPECT_GT(yellow, 0);
}

TEST_F(EnlargedReportTest, ActionListStartsAnActionAndClearsItsChoice) {
  TForm4* window = Open();
  auto* actions = window->findChild<QComboBox*>("ComboBox1");
  EXPECT_EQ(window->findChild<QLabel*>("Label8")->text(), "m175");
  ASSERT_EQ(actions->count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(actions->itemText(i), QString("m%1").arg(176 + i));
  // Label "m175", five actions "m176" to "m180", and none selected at first.
  EXPECT_EQ(actions->currentIndex(), -1);

  QSignalSpy chosen(window, &TForm4::ActionChosen);
  actions->setCurrentIndex(2);
  // The test sets the index and then emits activated, as a user's choice does; ActionChosen
  // carries the index and the item's text, and the choice is then reset to -1.
  emit actions->activated(2);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].toInt(), 2);
  EXPECT_EQ(chosen[0][1].toString(), "m178");
  EXPECT_EQ(actions->currentIndex(), -1) << "the same action can be chosen again";
}

TEST_F(EnlargedReportTest, ReceiverClosingTheWindowDuringAnActionIsSafe) {
  TForm4* window = Open();
  // The receiver closes and frees the window from inside the signal; the window must survive this
  // and give back its share.
  QObject::connect(window, &TForm4::ActionChosen, window, [window] {
    window->close();
    FreeClosedWindows();
  });
  emit window->findChild<QComboBox*>("ComboBox1")->activated(4);
  EXPECT_EQ(animation.OpenWindows(), 0);
}

}  // namespace
}  // namespace kv
