/*
 * Sets up a bar whose background is an image from the resources. Both constructors run init, which
 * turns on background filling so the palette brush gets painted.
 */
#include "qrxcommonbar.h"
#include "qrxcommonbar_p.h"

#include "qrxconfig.h"

#include <QImage>

QRXCommonBarPrivate::QRXCommonBarPrivate() = default;

QRXCommonBarPrivate::~QRXCommonBarPrivate() = default;

void QRXCommonBarPrivate::init()
{
    QRX_Q(QRXCommonBar);
    q->setAutoFillBackground(true);
    q->SetBackgroundImage(QImage(QStringLiteral(":/images/commonbar.png")));
}

QRXCommonBar::QRXCommonBar(QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(*new QRXCommonBarPrivate)
{
    qrx_d_func()->init();
}

QRXCommonBar::QRXCommonBar(QRXCommonBarPrivate& dd, QWidget* parent)
    : QWidget(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXCommonBar::~QRXCommonBar() = default;

void QRXCommonBar::SetBackgroundImage(const QImage& image)
{
    // The width comes from the main configuration, not from the image, so a narrower image repeats
    // across the bar.
    resize(QRXConfig::Instance()->GetMainConfig().width, image.height());
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(image));
    setPalette(p);
}
