/*
 * Carries out the up-down control. It stacks two auto-repeating arrow buttons that share its
 * height, and an event filter on the associate field turns the Up and Down keys into steps. Both
 * routes end in Step, which picks a start, moves it by one and writes the result through
 * SetPosition.
 */
#include "ui/scheduledialog/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kv {

UpDown::UpDown(QLineEdit& associate, int min, int max, bool wrap, QWidget* parent)
    : QWidget(parent), associate_(associate), min_(min), max_(std::max(min, max)), wrap_(wrap), position_(min) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  for (QToolButton* arrow : {up_, down_}) {
    // The arrows never take focus, so typing goes on in the field after a click.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up_);
  layout->addWidget(down_);

  associate_.installEventFilter(this);
  connect(up_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { StepDown(); });
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &associate_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      // The key is consumed, so the field's own cursor does not move.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void UpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  associate_.setText(QString::number(position_));
}

void UpDown::Step(int delta) {
  bool isNumber = false;
  const int typed = associate_.text().trimmed().toInt(&isNumber);
  // With the range 1 to 24, wrap on, the field showing "30" and the position at 24, the typed
  // number is ignored and the step starts from 24. A step up gives 25, which wraps to 1, and "1"
  // is written into the field.
  if (isNumber && typed >= min_ && typed <= max_) position_ = typed;

  // The sum is taken in long long, so a step from the limit of int cannot overflow.
  long long next = static_cast<long long>(position_) + delta;
  if (next > max_) next = wrap_ ? min_ : max_;
  if (next < min_) next = wrap_ ? max_ : min_;
  SetPosition(static_cast<int>(next));
}

}  // namespace kv
