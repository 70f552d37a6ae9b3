/*
 * Stores each list item's path as exact bytes in Qt::UserRole, beside a display text decoded as
 * UTF-8, and reads entries back from those bytes. Paths that are not valid UTF-8 therefore survive
 * a load and save unchanged. AddListEntry is the checked way to add, while SetEntries and AddEntry
 * store whatever they are given, as when a list file is loaded. FileSystemPath and DisplayPath
 * convert with QFile's file-name encoding. The two ListBox3 callbacks draw an item's text and
 * report where it lies, both from the same 16-pixel offset.
 */
#include "ui/mainwindow/list_entries.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <string_view>

#include "controls/imagelistbox/timg_lbox.h"

namespace kv {
namespace {

constexpr int kPathRole = Qt::UserRole;
// Shared by the drawing and the text span, so a tooltip's span matches the text as drawn.
constexpr int kListTextLeft = 16;

}  // namespace

std::string EntryOf(const QListWidgetItem& item) { return item.data(kPathRole).toByteArray().toStdString(); }

std::vector<std::string> EntriesOf(const QListWidget& list) {
  std::vector<std::string> entries;
  entries.reserve(std::size_t(list.count()));
  for (int i = 0; i < list.count(); ++i) entries.push_back(EntryOf(*list.item(i)));
  return entries;
}

void AddEntry(QListWidget& list, const std::string& entry) {
  // The shown text replaces bytes that are not UTF-8; the stored bytes below keep them.
  auto* item = new QListWidgetItem(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
  item->setData(kPathRole, QByteArray(entry.data(), qsizetype(entry.size())));
  list.addItem(item);
}

void SetEntries(QListWidget& list, const std::vector<std::string>& entries) {
  // clear() deletes the items already there.
  list.clear();
  for (const std::string& entry : entries) AddEntry(list, entry);
}

// A linear, byte-for-byte comparison: "/a" and "/a/" are different entries.
bool HasEntry(const QListWidget& list, const std::string& entry) {
  for (int i = 0; i < list.count(); ++i)
    if (EntryOf(*list.item(i)) == entry) return true;
  return false;
}

bool AddListEntry(QListWidget& list, const std::string& entry) {
  // A list file holds one entry a line: a path with a line break in its name
  // could not be written back, and would stop the settings from being saved.
  if (entry.empty() || entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  if (HasEntry(list, entry)) return false;
  AddEntry(list, entry);
  return true;
}

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::optional<std::string> ChosenFile(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  // Only the first selected file is taken.
  return FileSystemPath(files.front());
}

void ListBox3DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
  listBox.drawItemBackground(canvas, index, rect, state);
  const QListWidgetItem* item = listBox.item(index);
  if (!item) return;
  const int x = rect.left() + kListTextLeft;
  // QRect's right() is left + width - 1, hence the + 1: for a rect at 0 with width 100, the text
  // starts at 16 and gets width 84. The width is kept at least 1, and TextDontClip lets a long
  // text run past it.
  canvas.drawText(QRect(x, rect.top(), std::max(1, rect.right() + 1 - x), rect.height()),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, item->text());
}

TimgLBox::ItemTextSpan ListBox3ItemText(const TimgLBox& listBox, int index) {
  const QListWidgetItem* item = listBox.item(index);
  if (!item) return {};
  // Measured in the list's own font; the span runs from 16 to 16 plus the text's width.
  const int width = QFontMetrics(listBox.font(), listBox.viewport()).horizontalAdvance(item->text());
  return {item->text(), kListTextLeft, kListTextLeft + width};
}

}  // namespace kv
