/*
 * Declares the menu widget; a subclass passes its own private object through the protected
 * constructor.
 */
#ifndef QRXMENU_H
#define QRXMENU_H

#include "qrxbaseobject.h"

#include <QMenu>

class QRXMenuPrivate;

// Context menu that takes no focus.
class RXWIDGETS_EXPORT QRXMenu : public QMenu, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXMenu(QWidget* parent = nullptr);
    virtual ~QRXMenu();

protected:
    QRXMenu(QRXMenuPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXMenu)
    Q_DISABLE_COPY(QRXMenu)
};

#endif
