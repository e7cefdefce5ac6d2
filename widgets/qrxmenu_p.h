/*
 * Private part of the menu; init sets its focus policy.
 */
#ifndef QRXMENU_P_H
#define QRXMENU_P_H

#include "qrxmenu.h"

class RXWIDGETS_TEST_EXPORT QRXMenuPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXMenu)
public:
    QRXMenuPrivate();
    ~QRXMenuPrivate() override;

    void init();
};

#endif
