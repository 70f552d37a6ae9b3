#pragma once
// An up-down control: two arrow buttons that step the whole number written in
// the edit field beside them (its associate); the arrow keys in the field step
// too. A step starts from the number in the field when the field holds one
// within the range, else from the control's own position; with Wrap, a step
// past one end comes round to the other. The field stays free text: the user
// may type anything, and whoever reads the field converts it.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kv {

class UpDown : public QWidget {
  Q_OBJECT

 public:
  UpDown(QLineEdit& associate, int min, int max, bool wrap, QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Sets the position (kept within the range) and writes it into the field.
  void SetPosition(int position);

  // One step up or down, as a click on an arrow.
  void StepUp() { Step(+1); }
  void StepDown() { Step(-1); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Step(int delta);

  QLineEdit& associate_;
  int min_;
  int max_;
  bool wrap_;
  int position_;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

}  // namespace kv
