/*
 * Builds the main window's controls and sets their fonts and colours. Each New function names its
 * control through Named and keeps the design caption. It records the caption's message number
 * through SetTag only when the tag is above 0, so a tag of 0 leaves the design caption in place.
 * The colour helpers change a copy of the widget's palette and set it back, so roles they do not
 * touch keep their values.
 */
#include "ui/mainwindow/new_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "controls/speedbutton/toggle_speed_button.h"
#include "ui/mainwindow/window_texts.h"

namespace kv {

QFont DesignFont(const QString& family, int pixelSize, bool bold, QFont::StyleHint hint) {
  QFont font(family);
  font.setStyleHint(hint);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Window and Base both take the background, so a frame and the items inside a list or edit box
// share it. WindowText and Text both take the text colour for the same reason.
void SetColours(QWidget& widget, QColor background, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Text, text);
  widget.setPalette(colours);
}

void SetTextColour(QWidget& widget, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::WindowText, text);
  widget.setPalette(colours);
}

// The speed and push buttons below follow the same pattern. The toggle button has no caption tag
// at all, only its hint.
QLabel* NewLabel(const char* name, const QString& design, int tag, QWidget* parent) {
  auto* label = Named(new QLabel(design, parent), name);
  if (tag > 0) SetTag(*label, tag);
  return label;
}

QToolButton* NewSpeedButton(const char* name, const QString& design, int tag, MessageNumber hint, QWidget* parent) {
  auto* button = Named(new QToolButton(parent), name);
  button->setText(design);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (tag > 0) SetTag(*button, tag);
  SetHint(*button, hint);
  return button;
}

QToolButton* NewToggleButton(const char* name, MessageNumber hint, QWidget* parent) {
  auto* button = Named(new ToggleSpeedButton(parent), name);
  button->setFixedSize(22, 22);
  SetHint(*button, hint);
  return button;
}

QPushButton* NewButton(const char* name, const QString& design, int tag, QWidget* parent) {
  auto* button = Named(new QPushButton(design, parent), name);
  button->setAutoDefault(false);
  if (tag > 0) SetTag(*button, tag);
  return button;
}

}  // namespace kv
