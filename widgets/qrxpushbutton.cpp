/*
 * Push button that never takes keyboard focus; both constructors, the plain one and the one for
 * subclasses' private parts, end in init().
 */
#include "qrxpushbutton.h"
#include "qrxpushbutton_p.h"

QRXPushButtonPrivate::QRXPushButtonPrivate() = default;

QRXPushButtonPrivate::~QRXPushButtonPrivate() = default;

void QRXPushButtonPrivate::init()
{
    QRX_Q(QRXPushButton);
    q->setFocusPolicy(Qt::NoFocus);
}

QRXPushButton::QRXPushButton(QWidget* parent)
    : QPushButton(parent)
    , QRXBaseObject(*new QRXPushButtonPrivate)
{
    qrx_d_func()->init();
}

QRXPushButton::QRXPushButton(QRXPushButtonPrivate& dd, QWidget* parent)
    : QPushButton(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXPushButton::~QRXPushButton() = default;
