/*
 * List view made display-only in init, with a use type that decides its scroll bars and size hint.
 * A settings list shows no scroll bars and, when its content is taller than the viewport, asks for
 * the full content size plus spacing. After the normal rows are painted, a top-to-bottom list
 * fills the space below its last row with empty styled rows as high as its shortest row.
 */
#include "qrxlistview.h"
#include "qrxlistview_p.h"

#include <QPainter>
#include <QScrollBar>

QRXListViewPrivate::QRXListViewPrivate()
    : useType(QRXListView::UseForGeneral)
{
}

QRXListViewPrivate::~QRXListViewPrivate() = default;

void QRXListViewPrivate::init()
{
    QRX_Q(QRXListView);
    q->setFocusPolicy(Qt::NoFocus);
    q->setFrameStyle(QFrame::NoFrame);
    q->setDragEnabled(false);
    q->setAcceptDrops(false);
    q->setEditTriggers(QAbstractItemView::NoEditTriggers);
    useType = QRXListView::UseForGeneral;
    q->setAutoScroll(false);
}

QRXListView::QRXListView(QWidget* parent)
    : QListView(parent)
    , QRXBaseObject(*new QRXListViewPrivate)
{
    qrx_d_func()->init();
}

QRXListView::QRXListView(QRXListViewPrivate& dd, QWidget* parent)
    : QListView(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXListView::~QRXListView() = default;

QRXListView::UseType QRXListView::GetUseType() const
{
    return qrx_d_func()->useType;
}

void QRXListView::SetUseType(UseType type)
{
    QRX_D(QRXListView);
    // Setting the type it already has leaves the scroll bar policies untouched.
    if (d->useType == type)
        return;
    d->useType = type;
    const Qt::ScrollBarPolicy policy = type == UseForSetting ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    // The rows live in the viewport; updating the view alone repaints none.
    viewport()->update();
}

int QRXListView::GetItemViewHeight() const
{
    const QStyleOptionViewItem option = viewOptions();
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height() + 30;
}

int QRXListView::GetHeaderSectionHeight() const
{
    const QStyleOptionViewItem option = viewOptions();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height() + 10;
}

QSize QRXListView::sizeHint() const
{
    const QSize content = contentsSize();
    if (qrx_d_func()->useType == UseForSetting && content.height() > viewport()->height())
        return QSize(content.width() + 2 * spacing(), content.height() + 2 * spacing());
    return QAbstractScrollArea::sizeHint();
}

// Mouse moves never reach QListView, so dragging across rows does not change the selection.
void QRXListView::mouseMoveEvent(QMouseEvent*)
{
}

// The wheel never scrolls the view.
void QRXListView::wheelEvent(QWheelEvent*)
{
}

void QRXListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);

    QPainter painter(viewport());
    if (flow() != TopToBottom)
        return;
    const int viewportHeight = viewport()->height();
    // Spacing is counted once below the content; when the rows already fill the viewport no filler
    // is drawn.
    const int usedHeight = contentsSize().height() + spacing();
    if (usedHeight >= viewportHeight)
        return;
    QAbstractItemModel* itemModel = model();
    if (!itemModel)
        return;
    const int rows = itemModel->rowCount(rootIndex());
    int rowHeight = 0;
    int lastBottom = 0;
    for (int row = 0; row < rows; ++row) {
        const QRect r = visualRect(itemModel->index(row, 0, rootIndex()));
        // Keeps the smallest row height and the bottom edge of the last row.
        rowHeight = row == 0 ? r.height() : qMin(rowHeight, r.height());
        if (row == rows - 1)
            lastBottom = r.bottom();
    }
    // No rows, or only rows of zero height, leave rowHeight at 0; nothing is drawn and the
    // division below is never reached.
    if (rowHeight < 1)
        return;
    QStyleOptionViewItem option = viewOptions();
    // Example: viewport 300, content 200 and spacing 0 with rows 40 high give two fillers, at
    // lastBottom and lastBottom + 40; the 20 pixels left stay blank.
    const int fillers = (viewportHeight - usedHeight) / rowHeight;
    for (int j = 0; j < fillers; ++j) {
        option.rect = QRect(0, lastBottom + j * rowHeight, width(), rowHeight);
        style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
}
