#include "qrxtableviewforsetting.h"
#include "qrxtableviewforsetting_p.h"

#include "rxtablepaint.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>

QRXTableViewForSettingPrivate::QRXTableViewForSettingPrivate() = default;

QRXTableViewForSettingPrivate::~QRXTableViewForSettingPrivate() = default;

void QRXTableViewForSettingPrivate::init()
{
    QRX_Q(QRXTableViewForSetting);
    q->setFocusPolicy(Qt::NoFocus);
    q->setFrameStyle(0);
    q->setDragEnabled(false);
    q->setAcceptDrops(false);
    q->setEditTriggers(QAbstractItemView::NoEditTriggers);
    q->setSelectionBehavior(QAbstractItemView::SelectRows);
    q->setShowGrid(false);
    q->verticalHeader()->hide();
    q->horizontalHeader()->hide();
    q->verticalHeader()->setHighlightSections(false);
    q->horizontalHeader()->setHighlightSections(false);
    q->installEventFilter(this);
}

bool QRXTableViewForSettingPrivate::eventFilter(QObject* watched, QEvent* event)
{
    QRX_Q(QRXTableViewForSetting);
    // A new style sheet changes the item padding, so the row heights.
    if (watched == q && event->type() == QEvent::StyleChange)
        q->resizeRowsToContents();
    return QRXBaseObjectPrivate::eventFilter(watched, event);
}

QRXTableViewForSetting::QRXTableViewForSetting(QWidget* parent)
    : QTableView(parent)
    , QRXBaseObject(*new QRXTableViewForSettingPrivate)
{
    qrx_d_func()->init();
}

QRXTableViewForSetting::QRXTableViewForSetting(QRXTableViewForSettingPrivate& dd, QWidget* parent)
    : QTableView(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXTableViewForSetting::~QRXTableViewForSetting() = default;

int QRXTableViewForSetting::GetItemViewHeight() const
{
    const QStyleOptionViewItem option = viewOptions();
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height() + 30;
}

void QRXTableViewForSetting::wheelEvent(QWheelEvent*)
{
}

void QRXTableViewForSetting::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!model())
        return;
    QPainter painter(viewport());
    RxTablePaint::PaintColumnBars(this, &painter, false);
    RxTablePaint::PaintFillerRows(this, &painter, viewOptions());
}
