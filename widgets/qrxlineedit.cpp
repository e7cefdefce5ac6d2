/*
 * Line edit built on the library's private-object pattern; both constructors run init, which is
 * empty, so it acts as a plain QLineEdit.
 */
#include "qrxlineedit.h"
#include "qrxlineedit_p.h"

QRXLineEditPrivate::QRXLineEditPrivate() = default;

QRXLineEditPrivate::~QRXLineEditPrivate() = default;

void QRXLineEditPrivate::init()
{
}

QRXLineEdit::QRXLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , QRXBaseObject(*new QRXLineEditPrivate)
{
    qrx_d_func()->init();
}

QRXLineEdit::QRXLineEdit(QRXLineEditPrivate& dd, QWidget* parent)
    : QLineEdit(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXLineEdit::~QRXLineEdit() = default;
