/*
 * Sets QRXTreeView up as a read-only, frameless tree: both constructors run the private init,
 * which turns off focus, frame, drag and drop and all edit triggers.
 */
#include "qrxtreeview.h"
#include "qrxtreeview_p.h"

QRXTreeViewPrivate::QRXTreeViewPrivate() = default;

QRXTreeViewPrivate::~QRXTreeViewPrivate() = default;

void QRXTreeViewPrivate::init()
{
    QRX_Q(QRXTreeView);
    q->setFocusPolicy(Qt::NoFocus);
    q->setFrameStyle(QFrame::NoFrame);
    q->setDragEnabled(false);
    q->setAcceptDrops(false);
    // Uniform heights let the view size every row from one, which holds only while all rows share
    // the same height.
    q->setUniformRowHeights(true);
    q->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QRXTreeView::QRXTreeView(QWidget* parent)
    : QTreeView(parent)
    , QRXBaseObject(*new QRXTreeViewPrivate)
{
    qrx_d_func()->init();
}

QRXTreeView::QRXTreeView(QRXTreeViewPrivate& dd, QWidget* parent)
    : QTreeView(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTreeView::~QRXTreeView() = default;
