#pragma once
// TForm3, the path editor: one edit field in which the user types the folder
// the folder tree should move to. Enter in the field gives the OK result,
// Escape the cancel result.

#include <QDialog>

#include "ui/mainwindow/window_texts.h"
#include "ui/reportdrawing/report_drawing.h"

class QLineEdit;
class QPushButton;

namespace kv {

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  TForm3(const DisplayText& text, int colourDepth, const PictureLoader& loadPicture, QWidget* parent = nullptr);

  QLineEdit* Edit1() const { return edit1_; }

 private:
  QLineEdit* edit1_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QPushButton* bitBtn2_ = nullptr;
};

}  // namespace kv
