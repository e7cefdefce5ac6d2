/*
 * Menu built on the library's private-object pattern; both constructors run init, which turns off
 * the menu's keyboard focus.
 */
#include "qrxmenu.h"
#include "qrxmenu_p.h"

QRXMenuPrivate::QRXMenuPrivate() = default;

QRXMenuPrivate::~QRXMenuPrivate() = default;

void QRXMenuPrivate::init()
{
    qrx_q_func()->setFocusPolicy(Qt::NoFocus);
}

QRXMenu::QRXMenu(QWidget* parent)
    : QMenu(parent)
    , QRXBaseObject(*new QRXMenuPrivate)
{
    qrx_d_func()->init();
}

QRXMenu::QRXMenu(QRXMenuPrivate& dd, QWidget* parent)
    : QMenu(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
}

QRXMenu::~QRXMenu() = default;
