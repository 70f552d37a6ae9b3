/*
 * Prints the report through one QPainter on the given printer: the title, then each entry's log
 * text, one line per row at the font's line spacing. A new page starts whenever the next row would
 * pass the page's printable height.
 */
#include "ui/mainwindow/report_printing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "report/log_file.h"

namespace kv {
namespace {

QFont PrintoutFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(11);
  return font;
}

}  // namespace

bool PrintReport(QPrinter& printer, const ReportList& report, const StatusWords& words) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  painter.setFont(PrintoutFont());
  const QFontMetrics metrics(painter.font(), &printer);
  const int lineHeight = metrics.lineSpacing();
  const int pageHeight = printer.height();

  int top = 0;
  auto printLine = [&](const QString& text) {
    // The top > 0 test keeps a line taller than the page on the current page instead of leaving a
    // blank page before it.
    if (top > 0 && top + lineHeight > pageHeight) {
      printer.newPage();
      top = 0;
    }
    // drawText takes a baseline, so the row's top is moved down by the ascent.
    painter.drawText(0, top + metrics.ascent(), text);
    top += lineHeight;
  };

  printLine(QString::fromLatin1(kPrintoutTitle));
  for (std::size_t i = 0; i < report.size(); ++i)
    printLine(QString::fromStdString(LogLineText(*report.at(i), words)));
  return painter.end();
}

}  // namespace kv
