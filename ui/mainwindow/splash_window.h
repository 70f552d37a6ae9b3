#pragma once
// TSplashForm, the splash window: the program's picture ("St2.bmp" from the
// program folder) without border or title, centred, for 1500 ms; the first
// tick of its timer closes it with the OK result. Below 256 colours it shows
// its text panel instead (the big name, the version and a line about the
// program); so does a splash whose picture cannot be loaded, which tells the
// main window so through PictureError. Either way its foot tells which
// signatures are in use and where they come from.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "ui/mainwindow/window_texts.h"

class QLabel;
class QTimer;

namespace kv {

class PictureBox;

class TSplashForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kShowMilliseconds = 1500;
  static constexpr const char* kPictureFile = "St2.bmp";

  // `programFolder` ends with "/"; `signatureLines` are shown at the foot.
  TSplashForm(const DisplayText& text, int colourDepth, const std::string& programFolder,
              const QStringList& signatureLines, QWidget* parent = nullptr);

  bool ShowsPicture() const { return showsPicture_; }
  // Why the picture could not be shown; empty when it could (or was not wanted).
  const QString& PictureError() const { return pictureError_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool showsPicture_ = false;
  QString pictureError_;
  PictureBox* image1_ = nullptr;
  QWidget* panel1_ = nullptr;
  QTimer* timer1_ = nullptr;
};

}  // namespace kv
