/*
 * Lists the path of the current folder from the root down, then the folders inside it, and paints
 * every item itself through OwnerDrawDelegate. setDirectory normalises the path, rebuilds the
 * items with fillItems and emits directoryChanged. Activating an item calls setDirectory again one
 * event later. Each item keeps its path, depth and open state in user roles, and drawItem reads
 * them to place the icon and the text. GNDImage is tiled under unselected items and over the empty
 * area below the last one.
 */
#include "controls/imagelistbox/directory_list_box.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "controls/imagelistbox/focus_rect.h"
#include "controls/imagelistbox/owner_draw_delegate.h"
#include "controls/imagelistbox/picture_tiling.h"

namespace kv {
namespace {

// Item data roles: the folder's absolute path, its indent depth, and whether it gets the
// open-folder icon.
constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kOpenRole = Qt::UserRole + 2;
constexpr int kIndentPerDepth = 10;
constexpr int kIconGap = 4;

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setSpacing(0);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The size callback gives every item a height of itemHeight_ and no width of its own. drawItem
  // paints all of an item's pixels.
  setItemDelegate(new OwnerDrawDelegate(
      this, [this](QPainter& canvas, const QStyleOptionViewItem& option, int row) { drawItem(canvas, option, row); },
      [this] { return QSize(0, itemHeight_); }));

  // The list is rebuilt when the folder changes, so the change waits until
  // the activating event has finished with the old item.
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* activated) {
    const QString path = activated->data(kPathRole).toString();
    // Only a copy of the path goes into the deferred call, because fillItems' clear() deletes the
    // activated item.
    QTimer::singleShot(0, this, [this, path] { setDirectory(path); });
  });
}

bool DirectoryListBox::setDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.isDir()) return false;
  // cleanPath drops "." and ".." parts and a trailing slash: "/usr/lib/../share/" becomes
  // "/usr/share".
  directory_ = QDir::cleanPath(info.absoluteFilePath());
  fillItems();
  // Emitted even when the folder has not changed, for example after activating the current
  // folder's own item.
  emit directoryChanged(directory_);
  return true;
}

QString DirectoryListBox::folderOf(int index) const {
  const QListWidgetItem* entry = item(index);
  // An index out of range gives an empty string.
  return entry ? entry->data(kPathRole).toString() : QString();
}

void DirectoryListBox::setGNDImage(const QPixmap& picture) {
  gndImage_ = picture;
  viewport()->update();
}

void DirectoryListBox::setItemHeight(int height) {
  // Heights below 1 become 1, so the delegate's size hint is never zero or negative.
  itemHeight_ = std::max(1, height);
  // doItemsLayout makes the view ask the delegate for item sizes again.
  doItemsLayout();
  viewport()->update();
}

void DirectoryListBox::addFolderItem(const QString& name, const QString& path, int depth, bool open) {
  auto* entry = new QListWidgetItem(name);
  entry->setData(kPathRole, path);
  entry->setData(kDepthRole, depth);
  entry->setData(kOpenRole, open);
  addItem(entry);
}

void DirectoryListBox::fillItems() {
  clear();
  // The root, then each folder of the path down to the current one.
  addFolderItem(QStringLiteral("/"), QStringLiteral("/"), 0, true);
  // Each part extends the prefix. For "/usr/share" this gives "/" at depth 0, "usr" at "/usr" at
  // depth 1, and "share" at "/usr/share" at depth 2. For the root itself the loop adds nothing.
  QString path;
  int depth = 0;
  for (const QString& part : directory_.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    addFolderItem(part, path, ++depth, true);
  }
  // The current folder is the last path item. It is selected only after its children are added
  // below it.
  const int current = count() - 1;

  const QDir folder(directory_);
  // Without QDir::Hidden in the filter, hidden folders are left out. The names are sorted without
  // regard to case.
  const QStringList children =
      folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  // Children sit one level deeper than the current folder and use the closed icon.
  for (const QString& child : children) addFolderItem(child, folder.filePath(child), depth + 1, false);

  setCurrentRow(current);
}

void DirectoryListBox::drawItem(QPainter& canvas, const QStyleOptionViewItem& option, int index) {
  const QListWidgetItem* entry = item(index);
  if (!entry) return;
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& colours = palette();
  const QRect& rect = option.rect;

  const QColor brush = colours.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
  // The picture backs an unselected item only when it holds at least one whole item-high row.
  // Otherwise, and for the selected item, the palette colour fills the item.
  if (!selected && PictureRows(gndImage_.size(), itemHeight_) > 0)
    DrawTiles(canvas, gndImage_, TilesForItem(gndImage_.size(), itemHeight_, index, rect));
  else
    canvas.fillRect(rect, brush);

  const int depth = entry->data(kDepthRole).toInt();
  const int iconSize = std::min(16, rect.height());
  // The icon is at most 16 pixels and shrinks to the row height. Each depth level indents 10
  // pixels after a 2-pixel margin, so depth 2 starts at left + 22.
  const int iconLeft = rect.left() + 2 + depth * kIndentPerDepth;
  const QIcon icon =
      style()->standardIcon(entry->data(kOpenRole).toBool() ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
  icon.paint(&canvas, QRect(iconLeft, rect.top() + (rect.height() - iconSize) / 2, iconSize, iconSize));

  const int textLeft = iconLeft + iconSize + kIconGap;
  canvas.setFont(font());
  canvas.setPen(colours.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));
  canvas.setBackgroundMode(Qt::TransparentMode);
  // The width is clamped at 0, so a deep item in a narrow list gets an empty text rectangle
  // instead of a negative width.
  canvas.drawText(QRect(textLeft, rect.top(), std::max(0, rect.right() + 1 - textLeft), rect.height()),
                  Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry->text());

  // The focus frame is drawn last, over the text, by inverting pixels.
  if (option.state & QStyle::State_HasFocus) DrawFocusRect(canvas, rect);
}

void DirectoryListBox::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  // Without a picture the base class painting is all there is.
  if (gndImage_.isNull()) return;
  QPainter painter(viewport());
  // The area below the items is tiled after the base class has painted the items.
  DrawTiles(painter, gndImage_, TilesBelowFolders(gndImage_.size(), itemHeight_, viewport()->rect(), count()));
}

}  // namespace kv
