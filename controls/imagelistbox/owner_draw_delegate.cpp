#include "controls/imagelistbox/owner_draw_delegate.h"

#include <QPainter>

namespace kv {

OwnerDrawDelegate::OwnerDrawDelegate(QObject* parent, PaintItem paintItem, ItemSize itemSize)
    : QAbstractItemDelegate(parent), paintItem_(std::move(paintItem)), itemSize_(std::move(itemSize)) {}

void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  // Whatever the list box does to the painter stays with this item.
  painter->save();
  paintItem_(*painter, option, index.row());
  painter->restore();
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return itemSize_(); }

}  // namespace kv
