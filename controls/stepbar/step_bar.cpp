#include "controls/stepbar/step_bar.h"

#include <QPainter>

#include "controls/stepbar/step_bar_figures.h"

namespace kv {
namespace {

// Fills the columns [left, right) between top and bottom; an empty or inverted
// span fills nothing.
void FillColumns(QPainter& painter, int left, int right, int top, int bottom, const QColor& colour) {
  if (right <= left || bottom <= top) return;
  painter.fillRect(QRect(left, top, right - left, bottom - top), colour);
}

}  // namespace

StepBar::StepBar(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);
}

void StepBar::setProgress(int value) {
  progress_ = value;
  repaint();
}

void StepBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  paintBar(painter);
}

void StepBar::paintBar(QPainter& painter) const {
  const QRect client = rect();
  const int bevel = lineWidth();
  const int top = client.top() + bevel;
  const int bottom = client.top() + client.height() - 2 * bevel;
  const int insetRight = client.left() + client.width() - 2 * bevel;
  const StepBarFigures figures = ComputeStepBarFigures(client.width(), progress_, max_);

  FillColumns(painter, client.left() + bevel, figures.redRight, top, bottom, QColor(255, 0, 0));
  // The remainder starts at the red part's edge even when that lies left of
  // the bevel, as the bar has always been drawn.
  FillColumns(painter, figures.redRight, insetRight, top, bottom, palette().color(backgroundRole()));

  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine,
                   QString::number(figures.percent) + QLatin1Char('%'));
}

}  // namespace kv
