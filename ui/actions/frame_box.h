#pragma once

#include <QPixmap>
#include <QWidget>

namespace kv {

// A paint box that shows one picture at its top left corner, such as the
// current frame of an animation.
class FrameBox : public QWidget {
 public:
  explicit FrameBox(QWidget* parent = nullptr);

  const QPixmap& frame() const { return frame_; }
  void setFrame(const QPixmap& frame);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap frame_;
};

}  // namespace kv
