#pragma once
// Two pieces of decoration of the main window and its dialogs.
//
// PictureBox is a picture under other controls: a page's background
// stretched over the page, or the window's top band drawn from its top left
// corner. It is the parent of the controls that lie on it. Without a picture
// it shows its palette's window colour.
//
// DecorationShape is a filled rectangle with a frame, laid behind a control
// and kept at its place and size; the main window shows the shapes only on
// screens of 16 colours or fewer, where they stand in for the pictures.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace kv {

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  enum class Placement { Stretched, TopLeft };

  explicit PictureBox(Placement placement, QWidget* parent = nullptr);

  const QPixmap& Picture() const { return picture_; }
  void SetPicture(const QPixmap& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Placement placement_;
  QPixmap picture_;
};

class DecorationShape : public QWidget {
  Q_OBJECT

 public:
  // Lies behind `target` (a sibling), `margin` pixels wider on every side.
  DecorationShape(QWidget* target, QColor fill, QColor frame, int margin);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowTarget();

  QPointer<QWidget> target_;
  QColor fill_;
  QColor frame_;
  int margin_;
};

}  // namespace kv
