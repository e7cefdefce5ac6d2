/*
 * Static helpers applied to a QTableView from outside: its set-up, a row refit driven by an event
 * filter, an item height, and painting on the viewport. Both painting helpers return at once when
 * the view has no model, and both kinds of bar use one gradient, turned by barBrush.
 */
#include "rxtableviews.h"

#include <QEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace {

// end is in bounding-box units: (1, 0) shades each vertical bar from left to right across its 2
// pixels, and (0, 1) shades each horizontal bar from top to bottom.
QBrush barBrush(const QPointF& end)
{
    QLinearGradient gradient(QPointF(0, 0), end);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x13, 0x26, 0x38));
    gradient.setColorAt(1, QColor(0x51, 0x67, 0x7d));
    return QBrush(gradient);
}

} // namespace

void RxTableViews::SetUpReadOnly(QTableView* view)
{
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameStyle(0);
    view->setDragEnabled(false);
    view->setAcceptDrops(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
}

// Meant for an event filter: any other object or event type is left alone.
void RxTableViews::FitRowsOnStyleChange(QTableView* view, const QObject* watched, const QEvent* event)
{
    if (watched == view && event->type() == QEvent::StyleChange)
        view->resizeRowsToContents();
}

int RxTableViews::ItemViewHeight(const QTableView* view, const QStyleOptionViewItem& option)
{
    // Measured for empty contents, so the height comes from the option and the style rather than
    // from any text.
    return view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).height() + 30;
}

void RxTableViews::PaintColumnBars(const QTableView* view, QPainter* painter, bool frame)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const int height = view->viewport()->height();
    const int width = view->viewport()->width();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(barBrush(QPointF(1, 0)));
    const int columns = model->columnCount(view->rootIndex());
    // Column 0 is skipped, and columnViewportPosition follows horizontal scrolling, so the bars
    // move with their columns.
    for (int column = 1; column < columns; ++column)
        painter->drawRect(QRect(view->columnViewportPosition(column), 0, 2, height));
    if (frame) {
        painter->drawRect(QRect(0, 0, 2, height));
        painter->drawRect(QRect(width - 2, 0, 2, height));
        painter->setBrush(barBrush(QPointF(0, 1)));
        painter->drawRect(QRect(0, 0, width, 2));
        painter->drawRect(QRect(0, height - 2, width, 2));
    }
    painter->restore();
}

int RxTableViews::PaintFillerRows(const QTableView* view, QPainter* painter, QStyleOptionViewItem option)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return 0;
    const int rows = model->rowCount(view->rootIndex());
    int total = 0;
    int smallest = 0;
    for (int row = 0; row < rows; ++row) {
        const int h = view->rowHeight(row);
        total += h;
        smallest = row == 0 ? h : qMin(smallest, h);
    }
    const int height = view->viewport()->height();
    // With no rows, smallest stays 0; rows that already reach the bottom leave no room. In either
    // case nothing is drawn.
    if (total >= height || smallest <= 0)
        return 0;
    // Viewport 300 with rows 30, 25 and 30: total 85, smallest 25, and 215 / 25 gives 8 fillers,
    // leaving 15 pixels bare.
    const int fillers = (height - total) / smallest;
    const int columns = model->columnCount(view->rootIndex());
    QStyle* style = view->style();
    for (int k = 0; k < fillers; ++k) {
        for (int column = 0; column < columns; ++column) {
            // option is a copy, so moving its rect for each cell leaves the caller's option
            // unchanged.
            option.rect = QRect(view->columnViewportPosition(column), total + k * smallest,
                                view->columnWidth(column), smallest);
            style->drawControl(QStyle::CE_ItemViewItem, &option, painter, view);
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, view);
        }
    }
    return fillers;
}
