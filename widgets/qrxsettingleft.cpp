/*
 * Left settings column. Each resize records the new size and renders the frame image, which
 * paintEvent draws over the automatically filled dark panel colour. The recorded size drives both
 * the content rectangle and the size hints, so minimumSizeHint returns the last size the widget
 * had.
 */
#include "qrxsettingleft.h"
#include "qrxsettingleft_p.h"

#include "qrxconfig.h"
#include "rxsettingframe.h"

#include <QPainter>
#include <QResizeEvent>

QRXSettingLeftPrivate::QRXSettingLeftPrivate()
    : titleHeight(0)
    , size(0, 0)
{
}

QRXSettingLeftPrivate::~QRXSettingLeftPrivate() = default;

void QRXSettingLeftPrivate::init()
{
    QRX_Q(QRXSettingLeft);
    q->setFocusPolicy(Qt::NoFocus);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Before the first resize the size is 0 by 0 and the image is null, so only the panel colour
    // paints.
    size = QSize(0, 0);
    titleHeight = QRXConfig::Instance()->GetSettingMenuConfig().titleHeight;
    q->setAutoFillBackground(true);
    QPalette palette = q->palette();
    palette.setBrush(QPalette::Window, QBrush(QColor(30, 43, 57, 255)));
    q->setPalette(palette);
}

void QRXSettingLeftPrivate::RenderBackground()
{
    // The body stays transparent: the automatic background shows there.
    background = RxSettingFrame::Render(qrx_q_func(), size, titleHeight, false);
}

QRXSettingLeft::QRXSettingLeft(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXSettingLeftPrivate)
{
    qrx_d_func()->init();
}

QRXSettingLeft::QRXSettingLeft(QRXSettingLeftPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXSettingLeft::~QRXSettingLeft() = default;

int QRXSettingLeft::GetTitleHeight() const
{
    return qrx_d_func()->titleHeight;
}

QRect QRXSettingLeft::GetSettingLeftContentSize() const
{
    const QSize size = qrx_d_func()->size;
    // Uses the recorded size, not width(): e.g. 220 by 400 gives QRect(1, 0, 218, 399).
    return QRect(1, 0, size.width() - 2, size.height() - 1);
}

QSize QRXSettingLeft::sizeHint() const
{
    const QSize size = qrx_d_func()->size;
    // An empty size, whether never resized or zero on one axis, hints 10 by 10.
    return size.isEmpty() ? QSize(10, 10) : size;
}

QSize QRXSettingLeft::minimumSizeHint() const
{
    return qrx_d_func()->size;
}

void QRXSettingLeft::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), qrx_d_func()->background);
}

void QRXSettingLeft::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXSettingLeft);
    d->size = event->size();
    d->RenderBackground();
    QWidget::resizeEvent(event);
}
