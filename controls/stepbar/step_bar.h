#pragma once

#include <QFrame>

namespace kv {

// The progress bar of the scanner and the installer: a lowered panel with a red
// bar for the part done and the percentage in its middle.
//
// Callers set Max first, then progress as the work advances. Setting Max alone
// repaints nothing; setting progress repaints at once, so the bar keeps up
// while a long job pumps few events. The frame's line width is the panel's
// bevel width B: the bar is inset by B on the left and top but by 2B on the
// right and bottom, and its red part is measured against the full client width.
class StepBar : public QFrame {
  Q_OBJECT
  Q_PROPERTY(int Max READ Max WRITE setMax)
  Q_PROPERTY(int progress READ progress WRITE setProgress)

 public:
  explicit StepBar(QWidget* parent = nullptr);

  int Max() const { return max_; }
  void setMax(int max) { max_ = max; }

  int progress() const { return progress_; }
  void setProgress(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintBar(QPainter& painter) const;

  int max_ = 0;
  int progress_ = 0;
};

}  // namespace kv
