/*
 * Styled item delegate that changes only how open editors are positioned.
 */
#include "myitemdelegate.h"

MyItemDelegate::MyItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void MyItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

// With an empty body, a resize or scroll of the view leaves an open editor where it was created.
void MyItemDelegate::updateEditorGeometry(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
}
