/*
 * Progress bar that takes no keyboard focus, centres its text and starts at value 24; both
 * constructors attach the private part and then call init().
 */
#include "qrxprogressbar.h"
#include "qrxprogressbar_p.h"

QRXProgressBarPrivate::QRXProgressBarPrivate() = default;

QRXProgressBarPrivate::~QRXProgressBarPrivate() = default;

void QRXProgressBarPrivate::init()
{
    QRX_Q(QRXProgressBar);
    q->setFocusPolicy(Qt::NoFocus);
    q->setAlignment(Qt::AlignCenter);
    q->setValue(24);
}

QRXProgressBar::QRXProgressBar(QWidget* parent)
    : QProgressBar(parent)
    , QRXBaseObject(*new QRXProgressBarPrivate)
{
    qrx_d_func()->init();
}

QRXProgressBar::QRXProgressBar(QRXProgressBarPrivate& dd, QWidget* parent)
    : QProgressBar(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXProgressBar::~QRXProgressBar() = default;
