#pragma once

#include <QAbstractItemDelegate>
#include <functional>

namespace kv {

// An item delegate that leaves every pixel of an item to its list box: it
// draws nothing by itself (no selection fill, no focus frame) and gives all
// items one size.
class OwnerDrawDelegate : public QAbstractItemDelegate {
 public:
  using PaintItem = std::function<void(QPainter& painter, const QStyleOptionViewItem& option, int row)>;
  using ItemSize = std::function<QSize()>;

  OwnerDrawDelegate(QObject* parent, PaintItem paintItem, ItemSize itemSize);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  PaintItem paintItem_;
  ItemSize itemSize_;
};

}  // namespace kv
