/*
 * Owner-drawn list box. OwnerDrawDelegate sends each row to drawItem, which prepares font, brush
 * and pen and then calls the OnDrawItem handler or the default fill and text. paintEvent then
 * tiles the picture below the items and draws the focus frame of an empty list.
 * applyBackgroundMode turns the viewport's autofill off whenever the picture holds a whole item
 * row, and drawItemBackground gives handlers either the picture row or a brush fill. viewportEvent
 * shows the whole text of an item cut off at the viewport's edge as a tooltip.
 */
#include "controls/imagelistbox/timg_lbox.h"

#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "controls/imagelistbox/focus_rect.h"
#include "controls/imagelistbox/owner_draw_delegate.h"
#include "controls/imagelistbox/picture_tiling.h"

namespace kv {

TimgLBox::TimgLBox(QWidget* parent) : QListWidget(parent) {
  // The item arithmetic of the background counts whole items from the top.
  setUniformItemSizes(true);
  setSpacing(0);
  // With per-item scrolling the vertical scroll bar's value counts items, which topIndex relies
  // on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // With per-pixel scrolling the horizontal value is the pixel offset that TilesBelowItems shifts
  // the copies by.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The delegate gives every item horizontalExtent_ as its width and itemHeight_ as its height.
  setItemDelegate(new OwnerDrawDelegate(
      this, [this](QPainter& canvas, const QStyleOptionViewItem& option, int row) { drawItem(canvas, option, row); },
      [this] { return QSize(horizontalExtent_, itemHeight_); }));
}

void TimgLBox::setItemHeight(int height) {
  itemHeight_ = std::max(1, height);
  // A new height can make the picture usable or unusable, so the erase mode is chosen again.
  applyBackgroundMode();
  doItemsLayout();
}

void TimgLBox::setBackgroundPicture(const QPixmap& picture) {
  picture_ = picture;
  applyBackgroundMode();
}

void TimgLBox::setOnDrawItem(DrawItemHandler handler) {
  onDrawItem_ = std::move(handler);
  viewport()->update();
}

void TimgLBox::setHorizontalExtent(int width) {
  // Negative widths become 0.
  horizontalExtent_ = std::max(0, width);
  doItemsLayout();
}

// Clamped to the range 0 to count.
int TimgLBox::topIndex() const { return std::clamp(verticalScrollBar()->value(), 0, count()); }

bool TimgLBox::hasUsablePicture() const { return PictureRows(picture_.size(), itemHeight_) > 0; }

void TimgLBox::applyBackgroundMode() {
  // With a picture nothing may erase the list box with its colour first: the
  // items and the picture below them cover every pixel.
  viewport()->setAutoFillBackground(!hasUsablePicture());
  // The viewport is repainted so the new erase mode takes effect.
  viewport()->update();
}

void TimgLBox::drawItem(QPainter& canvas, const QStyleOptionViewItem& option, int index) {
  const bool selected = option.state & QStyle::State_Selected;
  const QPalette& colours = palette();
  canvas.setFont(font());
  canvas.setBrush(colours.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base));
  canvas.setPen(colours.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text));

  if (onDrawItem_) {
    // The handler draws the whole item, background included, so the default fill and text are
    // skipped.
    onDrawItem_(*this, canvas, index, option.rect, option.state);
    return;
  }
  canvas.fillRect(option.rect, canvas.brush());
  // The default text is top-aligned, 2 pixels in from the item's left edge.
  if (const QListWidgetItem* entry = item(index))
    canvas.drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    entry->text());
}

void TimgLBox::drawItemBackground(QPainter& canvas, int index, const QRect& rect, QStyle::State state) const {
  const bool selected = state & QStyle::State_Selected;
  // Tag 1 keeps the picture under selected items too.
  if (hasUsablePicture() && (!selected || tag_ == 1)) {
    DrawTiles(canvas, picture_, TilesForItem(picture_.size(), itemHeight_, index, rect));
    // A transparent background mode stops later text from painting an opaque box over the picture.
    canvas.setBackgroundMode(Qt::TransparentMode);
    return;
  }
  // The brush is the one drawItem prepared: the highlight colour for a selected item, the base
  // colour otherwise.
  canvas.fillRect(rect, canvas.brush());
}

void TimgLBox::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);

  QPainter painter(viewport());
  const QRect client = viewport()->rect();
  // Without a usable picture, autofill has already erased the viewport, so nothing is tiled.
  if (hasUsablePicture())
    DrawTiles(painter, picture_,
              TilesBelowItems(picture_.size(), itemHeight_, client, count(), topIndex(),
                              horizontalScrollBar()->value()));
  // An empty list has no item to carry the focus, so the list box shows it
  // where the first item would be.
  if (count() == 0 && hasFocus()) DrawFocusRect(painter, QRect(client.left(), client.top(), client.width(), itemHeight_));
}

bool TimgLBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && onItemText_) {
    const auto* help = static_cast<const QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      const ItemTextSpan span = onItemText_(*this, index.row());
      const QRect item = visualRect(index);
      const QRect shown = viewport()->rect();
      // The text counts as cut when its span starts left of the viewport or ends past its right
      // edge. The +1 is there because QRect::right is inclusive. An item at -30 (scrolled) with
      // span.Left 2 starts at -28, so it is cut.
      const bool cut = item.left() + span.Left < shown.left() || item.left() + span.Right > shown.right() + 1;
      if (cut && !span.Text.isEmpty()) {
        // The tooltip belongs to the visible part of the item and hides when the pointer leaves
        // it. Returning true keeps the base class from showing its own tooltip.
        QToolTip::showText(help->globalPos(), span.Text, viewport(), item.intersected(shown));
        return true;
      }
    }
  }
  // An item that fits, an empty text, a point on no item, or a missing handler leaves the event to
  // the base class.
  return QListWidget::viewportEvent(event);
}

void TimgLBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  // Only an empty list repaints here, because its focus frame is drawn by paintEvent and not by an
  // item. focusOutEvent repaints for the same reason.
  if (count() == 0) viewport()->update();
}

void TimgLBox::focusOutEvent(QFocusEvent* event) {
  QListWidget::focusOutEvent(event);
  if (count() == 0) viewport()->update();
}

}  // namespace kv
