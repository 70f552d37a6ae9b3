#pragma once
// Making the main window's controls: each one gets its fixed object name (the
// name tests and the catalogue's texts find it by), its design caption, and
// the message numbers of its caption and hint.

#include <QColor>
#include <QFont>
#include <QString>

#include "catalogue/catalogue_record.h"

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
class QObject;

namespace kv {

inline constexpr QRgb kNavy = qRgb(0, 0, 128);

template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// A font of `family` (falling back on fonts like it) `pixelSize` pixels high.
QFont DesignFont(const QString& family, int pixelSize, bool bold, QFont::StyleHint hint = QFont::AnyStyle);

// Background and text colours of a control, for its frame and its items.
void SetColours(QWidget& widget, QColor background, QColor text);
void SetTextColour(QWidget& widget, QColor text);

// A label, a flat speed button or a push button; `tag` is the message number
// of the caption (0: the design caption stays).
QLabel* NewLabel(const char* name, const QString& design, int tag, QWidget* parent);
QToolButton* NewSpeedButton(const char* name, const QString& design, int tag, MessageNumber hint, QWidget* parent);
QPushButton* NewButton(const char* name, const QString& design, int tag, QWidget* parent);
// A toggle speed button without caption (the schedule's and internet mode's),
// drawn so that down and up are told apart at a glance.
QToolButton* NewToggleButton(const char* name, MessageNumber hint, QWidget* parent);

}  // namespace kv
