/*
 * Builds the settings-page table on the shared RxTableViews helpers. init makes it read-only,
 * hides the horizontal header, turns off section highlighting on both headers and filters the
 * view's own events, so the rows can be fitted again when the style changes. Each paint draws the
 * stock table first; only once a model is set does it draw the column bars and filler rows over
 * the viewport.
 */
#include "qrxtableviewforsetting.h"
#include "qrxtableviewforsetting_p.h"

#include "rxtableviews.h"

#include <QHeaderView>
#include <QPainter>

QRXTableViewForSettingPrivate::QRXTableViewForSettingPrivate() = default;

QRXTableViewForSettingPrivate::~QRXTableViewForSettingPrivate() = default;

void QRXTableViewForSettingPrivate::init()
{
    QRX_Q(QRXTableViewForSetting);
    RxTableViews::SetUpReadOnly(q);
    q->horizontalHeader()->hide();
    q->verticalHeader()->setHighlightSections(false);
    q->horizontalHeader()->setHighlightSections(false);
    // The private object is the filter, so every event the view gets passes through eventFilter
    // below first.
    q->installEventFilter(this);
}

bool QRXTableViewForSettingPrivate::eventFilter(QObject* watched, QEvent* event)
{
    RxTableViews::FitRowsOnStyleChange(qrx_q_func(), watched, event);
    // The helper's result is not used; what the base filter returns decides whether the event
    // stops here.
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
    return RxTableViews::ItemViewHeight(this, viewOptions());
}

// Takes wheel events without passing them to QTableView, so the wheel never scrolls the table.
void QRXTableViewForSetting::wheelEvent(QWheelEvent*)
{
}

void QRXTableViewForSetting::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!model())
        return;
    // The painter opens on the viewport after the base pass, so the bars and filler rows lie on
    // top of the cells.
    QPainter painter(viewport());
    RxTableViews::PaintColumnBars(this, &painter, false);
    RxTableViews::PaintFillerRows(this, &painter, viewOptions());
}
