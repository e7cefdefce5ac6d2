/*
 * Builds a combo box whose drop-down is the library's list view. Both constructors run init, which
 * swaps that view in and stops the box and its list from taking keyboard focus. showPopup then
 * clears the focus the popup gives back to the list.
 */
#include "qrxcombbox.h"
#include "qrxcombbox_p.h"

#include "qrxlistview.h"

QRXCombBoxPrivate::QRXCombBoxPrivate() = default;

QRXCombBoxPrivate::~QRXCombBoxPrivate() = default;

void QRXCombBoxPrivate::init()
{
    QRX_Q(QRXCombBox);
    QRXListView* view = new QRXListView(q);
    view->setFocusPolicy(Qt::NoFocus);
    q->setView(view);
    q->setFocusPolicy(Qt::NoFocus);
}

QRXCombBox::QRXCombBox(QWidget* parent)
    : QComboBox(parent)
    , QRXBaseObject(*new QRXCombBoxPrivate)
{
    qrx_d_func()->init();
}

QRXCombBox::QRXCombBox(QRXCombBoxPrivate& dd, QWidget* parent)
    : QComboBox(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXCombBox::~QRXCombBox() = default;

void QRXCombBox::showPopup()
{
    QComboBox::showPopup();
    // The popup gives its list the focus; the library's lists never hold it.
    view()->clearFocus();
}
