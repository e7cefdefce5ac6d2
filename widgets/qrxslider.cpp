/*
 * Both constructors run the same init on the private part, which leaves the slider without
 * keyboard focus, lays it horizontally and starts it at value 10.
 */
#include "qrxslider.h"
#include "qrxslider_p.h"

QRXSliderPrivate::QRXSliderPrivate() = default;

QRXSliderPrivate::~QRXSliderPrivate() = default;

void QRXSliderPrivate::init()
{
    QRX_Q(QRXSlider);
    q->setFocusPolicy(Qt::NoFocus);
    q->setOrientation(Qt::Horizontal);
    q->setValue(10);
}

QRXSlider::QRXSlider(QWidget* parent)
    : QSlider(parent)
    , QRXBaseObject(*new QRXSliderPrivate)
{
    qrx_d_func()->init();
}

QRXSlider::QRXSlider(QRXSliderPrivate& dd, QWidget* parent)
    : QSlider(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXSlider::~QRXSlider() = default;
