/*
 * Check box whose private part only turns off keyboard focus; both constructors, including the one
 * for derived private classes, run that init.
 */
#include "qrxcheckbox.h"
#include "qrxcheckbox_p.h"

QRXCheckBoxPrivate::QRXCheckBoxPrivate() = default;

QRXCheckBoxPrivate::~QRXCheckBoxPrivate() = default;

void QRXCheckBoxPrivate::init()
{
    QRX_Q(QRXCheckBox);
    q->setFocusPolicy(Qt::NoFocus);
}

QRXCheckBox::QRXCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , QRXBaseObject(*new QRXCheckBoxPrivate)
{
    qrx_d_func()->init();
}

QRXCheckBox::QRXCheckBox(QRXCheckBoxPrivate& dd, QWidget* parent)
    : QCheckBox(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXCheckBox::~QRXCheckBox() = default;
