#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QStyle>
#include <functional>

namespace kv {

// An owner-drawn list box with a background picture tiled behind its items and
// below the last one, so that a list reads as printed on a textured panel. The
// report, the resource list and the download-folder list are made of it.
//
// The list box draws no item by itself: it hands each item to the OnDrawItem
// handler with the canvas prepared (the list box's font, its colour as brush
// and its text colour as pen; highlight colours for a selected item) and
// paints everything else. With a picture the background is never erased with
// the list box's colour; the picture is laid under the area below the items.
// The picture is shared with its owner (the form that loads it); giving the
// list box a null picture brings back the plain erase.
//
// Tag 1 asks the item handlers to keep the picture under selected items
// instead of the highlight fill (see drawItemBackground).
class TimgLBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)
  Q_PROPERTY(int Tag READ Tag WRITE setTag)

 public:
  using DrawItemHandler = std::function<void(TimgLBox& listBox, QPainter& canvas, int index,
                                             const QRect& rect, QStyle::State state)>;

  // The text an item draws, and where it runs: from `Left` to `Right`,
  // pixels from the item's left edge.
  struct ItemTextSpan {
    QString Text;
    int Left = 0;
    int Right = 0;
  };
  using ItemTextHandler = std::function<ItemTextSpan(const TimgLBox& listBox, int index)>;

  explicit TimgLBox(QWidget* parent = nullptr);

  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

  int Tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  const QPixmap& backgroundPicture() const { return picture_; }
  void setBackgroundPicture(const QPixmap& picture);

  // Without a handler an item is filled with the brush and its text written
  // two pixels from its left edge.
  void setOnDrawItem(DrawItemHandler handler);

  // With a handler, pointing at an item whose text runs past the visible part
  // of the list box shows the whole text as a tooltip; an item that fits
  // leaves the list box's own tooltip (its hint).
  void setOnItemText(ItemTextHandler handler) { onItemText_ = std::move(handler); }

  // Width in pixels over which the items can be scrolled sideways; 0 keeps
  // the items as wide as the list box.
  int horizontalExtent() const { return horizontalExtent_; }
  void setHorizontalExtent(int width);

  // Index of the first item shown at the top.
  int topIndex() const;

  // The background of one item for an OnDrawItem handler: the item's row of
  // the picture when the list box has a usable picture and the item is not
  // selected or Tag is 1; otherwise the canvas brush fills the item.
  void drawItemBackground(QPainter& canvas, int index, const QRect& rect, QStyle::State state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void drawItem(QPainter& canvas, const QStyleOptionViewItem& option, int index);
  // A picture shorter than one item cannot back the items, so such a list
  // box behaves as one without a picture.
  bool hasUsablePicture() const;
  void applyBackgroundMode();

  int itemHeight_ = 16;
  int tag_ = 0;
  int horizontalExtent_ = 0;
  QPixmap picture_;
  DrawItemHandler onDrawItem_;
  ItemTextHandler onItemText_;
};

}  // namespace kv
