#include "ui/mainwindow/status_panel.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "ui/mainwindow/member_progress.h"

namespace kv {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void StatusPanel::FitWidth(int designWidth) {
  // The design's width was measured for its own font; other fonts (DejaVu
  // Sans stands for Arial on Debian) draw the clock wider.
  int widestClock = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const QString clock = QStringLiteral("00.00.00 - 00/00/0000").replace('0', QLatin1Char(digit));
    widestClock = std::max(widestClock, fontMetrics().horizontalAdvance(clock));
  }
  const int frame = width() - contentsRect().width();
  setFixedWidth(std::max(designWidth, widestClock + frame + 2 * margin() + 4));
}

void StatusPanel::SetCaption(const QString& caption) {
  showsProgress_ = false;
  drawn_.Valid = false;
  setText(caption);
  update();
}

void StatusPanel::ShowProgress(std::uint64_t bytesOut, std::uint32_t uncompressedSize) {
  const bool sameAsDrawn = showsProgress_ && drawn_.Valid &&
                           drawn_.Fill == MemberProgressFill(contentsRect().width(), bytesOut, uncompressedSize) &&
                           drawn_.Percent == MemberProgressPercent(bytesOut, uncompressedSize);
  showsProgress_ = true;
  bytesOut_ = bytesOut;
  uncompressedSize_ = uncompressedSize;
  // The scan pumps events only now and then; draw now so the bar keeps up,
  // unless the bar would come out as it stands (the same red part and
  // percentage, as for every small member decoded in one window).
  if (!sameAsDrawn) repaint();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
  if (!showsProgress_) {
    drawn_.Valid = false;
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  const int filled = MemberProgressFill(area.width(), bytesOut_, uncompressedSize_);
  // A paint of part of the panel leaves the rest as it was: only a whole one
  // says what the bar shows.
  const int percent = MemberProgressPercent(bytesOut_, uncompressedSize_);
  drawn_ = {event->rect().contains(rect()), filled, percent};
  painter.fillRect(QRect(area.left(), area.top(), filled, area.height()), QColor(255, 0, 0));
  painter.fillRect(QRect(area.left() + filled, area.top(), area.width() - filled, area.height()),
                   palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QString::number(percent) + "%");
}

}  // namespace kv
