/*
 * Right-hand settings panel. init() takes the title height, text colour and font from the
 * setting-menu configuration. Each resize renders the frame image for the new size, and paintEvent
 * draws that image with the title centred in the top strip. Until the first resize the image is
 * null and only the title is drawn.
 */
#include "qrxsettingcontent.h"
#include "qrxsettingcontent_p.h"

#include "qrxconfig.h"
#include "rxsettingframe.h"

#include <QPainter>

QRXSettingContentPrivate::QRXSettingContentPrivate()
    : titleHeight(0)
{
}

QRXSettingContentPrivate::~QRXSettingContentPrivate() = default;

void QRXSettingContentPrivate::init()
{
    QRX_Q(QRXSettingContent);
    const SettingMenuStruct record = QRXConfig::Instance()->GetSettingMenuConfig();
    titleHeight = record.titleHeight;
    // An invalid configured colour leaves the inherited palette untouched; a valid one colours
    // both window text and button text.
    if (record.color.isValid()) {
        QPalette palette = q->palette();
        palette.setColor(QPalette::WindowText, record.color);
        palette.setColor(QPalette::ButtonText, record.color);
        q->setPalette(palette);
    }
    q->setFont(record.font);
    background = QImage();
    title = QString();
}

QRXSettingContent::QRXSettingContent(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXSettingContentPrivate)
{
    qrx_d_func()->init();
}

QRXSettingContent::QRXSettingContent(QRXSettingContentPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXSettingContent::~QRXSettingContent() = default;

void QRXSettingContent::SetTitle(const QString& title)
{
    qrx_d_func()->title = title;
    update();
}

const QString QRXSettingContent::GetTitle() const
{
    return qrx_d_func()->title;
}

int QRXSettingContent::GetTitleHeight() const
{
    return qrx_d_func()->titleHeight;
}

QRect QRXSettingContent::GetSettingLeftContentSize() const
{
    // Example: a 200 by 300 panel gives QRect(1, 0, 198, 299), one pixel inside each side and
    // above the bottom.
    return QRect(1, 0, width() - 2, height() - 1);
}

void QRXSettingContent::paintEvent(QPaintEvent*)
{
    QRX_D(QRXSettingContent);
    QPainter painter(this);
    if (!d->background.isNull())
        painter.drawImage(QPoint(0, 0), d->background);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, width(), d->titleHeight), Qt::AlignCenter, d->title);
}

void QRXSettingContent::resizeEvent(QResizeEvent* event)
{
    QRX_D(QRXSettingContent);
    d->background = RxSettingFrame::Render(this, size(), d->titleHeight, true);
    QWidget::resizeEvent(event);
}
