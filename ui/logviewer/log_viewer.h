#pragma once
// TForm4: the separate report window, in its two uses.
//
// - Log file view: the lines of a saved log, as they stand, without actions.
// - Enlarged report view: the live report of the main window, mirrored from its
//   report list box by a 200 ms timer and drawn entry by entry from the report,
//   with the action list from which an action on the infected files starts.
//
// Several windows can be open at once; each frees itself when closed. All of
// them show one animation (ViewerAnimation), which the program owns once.

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/catalogue_record.h"
#include "ui/reportdrawing/report_drawing.h"

class QComboBox;
class QLabel;

namespace kv {

class TimgLBox;

// The turning earth in the corner of every open TForm4: 35 frames, loaded
// when the first window opens and freed when the last one closes, and one
// frame counter with one timer for all windows.
class ViewerAnimation : public QObject {
  Q_OBJECT

 public:
  static constexpr int kFrameCount = 35;
  static constexpr int kTickMilliseconds = 200;

  // Frames are the pictures named "1" to "35".
  explicit ViewerAnimation(PictureLoader load = LoadResourcePicture, QObject* parent = nullptr);

  // A window counts itself in when it is created and out when it closes.
  void WindowOpened();
  void WindowClosed();

  int OpenWindows() const { return openWindows_; }
  bool FramesLoaded() const { return !frames_.isEmpty(); }
  // 0 before the first tick, then 1 to 35.
  int FrameCounter() const { return counter_; }
  // The frame to show now; null before the first tick or with no frames.
  QPixmap CurrentFrame() const;

  // One step of the animation: the counter goes round 1 to 35. The timer calls
  // it every 200 ms while a window is open.
  void Tick();

 signals:
  void FrameChanged(int counter);

 private:
  PictureLoader load_;
  QVector<QPixmap> frames_;
  int openWindows_ = 0;
  int counter_ = 0;
  QTimer timer_;
};

// What every TForm4 is given by the program.
struct LogViewerServices {
  // The display text (UTF-8) of a catalogue message.
  std::function<std::string(MessageNumber)> MessageText;
  ViewerAnimation& Animation;
  // Bits per pixel of the screen: chooses whether ReportBox gets a picture.
  int ColourDepth = 32;
  PictureLoader LoadPicture = LoadResourcePicture;
};

// What the enlarged report view mirrors and draws: the main window's report,
// status words and strips, its report list box (Memo1), and its menu item
// Allargafinestra1, disabled while the view is open (may be null).
struct EnlargedReportSources {
  ReportDrawingSources Drawing;
  TimgLBox* ReportListBox = nullptr;
  QAction* Allargafinestra1 = nullptr;
};

class TForm4 : public QWidget {
  Q_OBJECT

 public:
  // Opens a log file view of `fileName` and shows it (not modally). Throws
  // std::runtime_error, before any window exists, when the file cannot be read;
  // its text is for the error box: message 452, then the file and the reason.
  static TForm4* ShowLogFile(const LogViewerServices& services, const std::string& fileName,
                             QWidget* parent = nullptr);

  // Opens the enlarged report view and shows it (not modally). It starts empty
  // and fills at the next tick of its timer.
  static TForm4* ShowEnlargedReport(const LogViewerServices& services, const EnlargedReportSources& sources,
                                    QWidget* parent = nullptr);

  ~TForm4() override;

  bool LogMode() const { return logMode_; }
  // Items of the main window's report list box already mirrored.
  int MirroredCount() const { return mirroredCount_; }
  TimgLBox* ReportBox() const { return reportBox_; }

  // The timer's work: in the enlarged view, brings ReportBox to as many items
  // as the main window's report list box holds.
  void Timer1Timer();
  // The user chose action `index` of ComboBox1 (0 copy ... 4 clean).
  void ComboBox1Change(int index);

 signals:
  // An action on the infected files was chosen: 0 copy, 1 move, 2 delete,
  // 3 change of extension, 4 clean; `actionText` is the list's text for it,
  // the caption of the action's windows. Both views repaint when the
  // receivers return.
  void ActionChosen(int actionIndex, const QString& actionText);
  // The window has closed and is about to free itself.
  void FormClosed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TForm4(const LogViewerServices& services, QWidget* parent);

  void FormCreate();
  void FormShow();
  void FormClose();
  void ReportBoxDrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                         QStyle::State state);
  void DrawLogLine(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state);
  // The whole text of a line and where it runs, for the tooltip of a long one.
  TimgLBox::ItemTextSpan ReportBoxItemText(const TimgLBox& listBox, int index) const;

  LogViewerServices services_;
  QPointer<ViewerAnimation> animation_;
  bool logMode_ = false;
  bool counted_ = false;
  int mirroredCount_ = 0;
  std::optional<ReportDrawingSources> drawing_;
  QPointer<TimgLBox> mirroredListBox_;
  QPointer<QAction> menuItemToEnable_;

  TimgLBox* reportBox_ = nullptr;
  QWidget* paintBox1_ = nullptr;
  QLabel* label8_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QTimer* timer1_ = nullptr;
};

}  // namespace kv
