#pragma once

#include <QToolButton>

namespace kv {

// A speed button without caption that stays down while it is on: the
// schedule's and internet mode's toggles. The platform style draws a checked tool button barely
// darker than an unchecked one, so a user could not tell whether the
// schedule was on. This button draws itself as the classic speed button
// does: raised when up; sunken, with a dithered face, when down; and a mark
// in its middle (a filled navy dot when down, an empty grey ring when up),
// so on and off differ in shape as well as in shade.
//
// Only colours of the 16-colour palette are used (white, silver, grey,
// black, navy), so the look is the same at every colour depth the window
// supports.
class ToggleSpeedButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ToggleSpeedButton(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kv
