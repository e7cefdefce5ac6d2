/*
 * Group box that turns off its keyboard focus and clears its title when built. Both constructors
 * hand init the private object, so a subclass that passes its own gets the same start.
 */
#include "qrxgroupbox.h"
#include "qrxgroupbox_p.h"

QRXGroupBoxPrivate::QRXGroupBoxPrivate() = default;

QRXGroupBoxPrivate::~QRXGroupBoxPrivate() = default;

void QRXGroupBoxPrivate::init()
{
    QRX_Q(QRXGroupBox);
    q->setFocusPolicy(Qt::NoFocus);
    q->setTitle(QString());
}

QRXGroupBox::QRXGroupBox(QWidget* parent)
    : QGroupBox(parent)
    , QRXBaseObject(*new QRXGroupBoxPrivate)
{
    qrx_d_func()->init();
}

QRXGroupBox::QRXGroupBox(QRXGroupBoxPrivate& dd, QWidget* parent)
    : QGroupBox(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXGroupBox::~QRXGroupBox() = default;
