#include "ui/reportdrawing/report_drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <string>

namespace kv {
namespace {

// Where report text starts when a line has no picture.
constexpr int kTextLeft = 16;
// Lines of the scanning engine are written smaller so the paths fit.
constexpr int kEngineLinePointSize = 9;
// The strips' key colour: these pixels take the list's colour.
constexpr QRgb kStripKey = qRgb(0, 0, 255);
constexpr QRgb kArchiveLineColour = qRgb(255, 255, 0);

// Frame `frame` of a strip, one item (`height`) high, with the key colour
// painted in `fill`. An empty image when the frame lies outside the strip, so
// a stray frame number never reads past the strip.
QImage StripFrame(const QPixmap& strip, std::int32_t frame, int height, const QColor& fill) {
  const qint64 top = qint64(frame) * height;
  if (height <= 0 || top < 0 || top >= strip.height()) return {};
  const QRect source = QRect(0, int(top), strip.width(), height).intersected(strip.rect());

  QImage picture = strip.copy(source).toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb fillPixel = fill.rgba();
  for (int y = 0; y < picture.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (row[x] == kStripKey) row[x] = fillPixel;
  }
  return picture;
}

// Report texts are UTF-8, as paths are on Linux; a stray byte shows as a
// replacement character.
QString DisplayText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Writes `text` with its top-left corner at (x, top), without clipping it to
// the item: a long path runs on as far as the list box shows it.
void WriteAt(QPainter& canvas, int x, const QRect& item, const QString& text) {
  canvas.drawText(QRect(x, item.top(), std::max(1, item.right() + 1 - x), item.height()),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}

// The background of the item everywhere but under the picture, which paints
// those pixels itself.
void DrawBackgroundAround(const TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                          QStyle::State state, const QRect& pictureArea) {
  const bool hadClipping = canvas.hasClipping();
  const QRegion previousClip = canvas.clipRegion();
  canvas.setClipRegion(QRegion(rect).subtracted(QRegion(pictureArea)), Qt::IntersectClip);
  listBox.drawItemBackground(canvas, index, rect, state);
  if (hadClipping)
    canvas.setClipRegion(previousClip);
  else
    canvas.setClipping(false);
}

// The font of a line: engine lines smaller so their paths fit, the line of
// an infected archive bold.
QFont LineFont(const ReportEntry& entry, QFont font) {
  if (ReportFlags::Column(entry.Flags) == ReportFlags::EngineColumn) {
    font.setPointSize(kEngineLinePointSize);
    font.setBold(false);
  }
  if (entry.Flags & ReportFlags::rfInfectedArchive) {
    font.setBold(true);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
  }
  return font;
}

// Where the text of a line starts: after its picture's frame when it has one.
int TextLeft(const ReportDrawingSources& sources, const ReportEntry& entry) {
  const bool framed = entry.Picture && sources.Strips.Get(entry.Picture->Strip);
  return framed ? entry.Picture->TextLeft : kTextLeft;
}

}  // namespace

void DrawReportEntry(const ReportDrawingSources& sources, const TimgLBox& listBox, QPainter& canvas, int index,
                     const QRect& rect, QStyle::State state) {
  using namespace ReportFlags;
  if (!sources.Report.ReportVisible() || index < 0) return;
  const ReportEntry* entry = sources.Report.at(std::size_t(index));
  if (!entry) return;

  const QFont listFont = canvas.font();
  const QPen listPen = canvas.pen();
  const int textLeft = TextLeft(sources, *entry);

  // The canvas brush is already the item's colour (the highlight when
  // selected), so the frame can be made ready before anything is painted.
  const QPixmap* strip = entry->Picture ? sources.Strips.Get(entry->Picture->Strip) : nullptr;
  QImage frame;
  if (strip) frame = StripFrame(*strip, entry->Picture->Frame, rect.height(), canvas.brush().color());
  // The frame goes where the item's own x positions put it, so a list
  // scrolled sideways moves the picture with its text.
  const QPoint framePosition = strip ? QPoint(rect.left() + entry->Picture->Left, rect.top()) : QPoint();

  if (!frame.isNull())
    DrawBackgroundAround(listBox, canvas, index, rect, state, QRect(framePosition, frame.size()));
  else
    listBox.drawItemBackground(canvas, index, rect, state);

  canvas.setFont(LineFont(*entry, listFont));
  if (!frame.isNull()) canvas.drawImage(framePosition, frame);
  if (entry->Flags & rfInfectedArchive) canvas.setPen(QColor(kArchiveLineColour));

  std::string line;
  const std::uint32_t flags = ReportEntryText(*entry, sources.Words, line);
  WriteAt(canvas, rect.left() + textLeft, rect, DisplayText(line));
  if (flags & rfDetailColumn)
    WriteAt(canvas, rect.left() + int(Column(flags)), rect, DisplayText(entry->DetailOrEmpty()));

  canvas.setFont(listFont);
  canvas.setPen(listPen);
}

TimgLBox::ItemTextSpan ReportEntrySpan(const ReportDrawingSources& sources, const TimgLBox& listBox, int index) {
  using namespace ReportFlags;
  if (!sources.Report.ReportVisible() || index < 0) return {};
  const ReportEntry* entry = sources.Report.at(std::size_t(index));
  if (!entry) return {};

  std::string line;
  const std::uint32_t flags = ReportEntryText(*entry, sources.Words, line);
  const QFontMetrics metrics(LineFont(*entry, listBox.font()), listBox.viewport());
  const int left = TextLeft(sources, *entry);
  TimgLBox::ItemTextSpan span{DisplayText(line), left, left + metrics.horizontalAdvance(DisplayText(line))};
  if (flags & rfDetailColumn) {
    const QString detail = DisplayText(entry->DetailOrEmpty());
    span.Text += ' ' + detail;
    span.Right = std::max(span.Right, int(Column(flags)) + metrics.horizontalAdvance(detail));
  }
  return span;
}

}  // namespace kv
