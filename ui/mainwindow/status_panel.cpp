#include "ui/mainwindow/status_panel.h"

#include <QPainter>

#include "ui/mainwindow/member_progress.h"

namespace kv {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void StatusPanel::SetCaption(const QString& caption) {
  showsProgress_ = false;
  setText(caption);
  update();
}

void StatusPanel::ShowProgress(std::uint64_t bytesOut, std::uint32_t uncompressedSize) {
  showsProgress_ = true;
  bytesOut_ = bytesOut;
  uncompressedSize_ = uncompressedSize;
  // The scan pumps events only once per window; draw now so the bar keeps up.
  repaint();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
  if (!showsProgress_) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  const QRect area = contentsRect();
  const int filled = MemberProgressFill(area.width(), bytesOut_, uncompressedSize_);
  painter.fillRect(QRect(area.left(), area.top(), filled, area.height()), QColor(255, 0, 0));
  painter.fillRect(QRect(area.left() + filled, area.top(), area.width() - filled, area.height()),
                   palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   QString::number(MemberProgressPercent(bytesOut_, uncompressedSize_)) + "%");
}

}  // namespace kv
