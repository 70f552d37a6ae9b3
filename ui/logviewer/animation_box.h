#pragma once

#include <QPointer>
#include <QWidget>

namespace kv {

class ViewerAnimation;

// PaintBox1 of the report window: shows the shared animation's current frame
// at its top left corner and follows every tick.
class AnimationBox : public QWidget {
 public:
  AnimationBox(ViewerAnimation* animation, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<ViewerAnimation> animation_;
};

}  // namespace kv
