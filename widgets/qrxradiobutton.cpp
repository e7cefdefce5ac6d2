/*
 * Radio button that never takes keyboard focus; both constructors, the plain one and the one for
 * subclasses' private parts, end in init().
 */
#include "qrxradiobutton.h"
#include "qrxradiobutton_p.h"

QRXRadioButtonPrivate::QRXRadioButtonPrivate() = default;

QRXRadioButtonPrivate::~QRXRadioButtonPrivate() = default;

void QRXRadioButtonPrivate::init()
{
    QRX_Q(QRXRadioButton);
    q->setFocusPolicy(Qt::NoFocus);
}

QRXRadioButton::QRXRadioButton(QWidget* parent)
    : QRadioButton(parent)
    , QRXBaseObject(*new QRXRadioButtonPrivate)
{
    qrx_d_func()->init();
}

QRXRadioButton::QRXRadioButton(QRXRadioButtonPrivate& dd, QWidget* parent)
    : QRadioButton(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXRadioButton::~QRXRadioButton() = default;
