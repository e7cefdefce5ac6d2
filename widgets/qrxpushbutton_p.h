/*
 * Private part of the push button; init() only turns keyboard focus off.
 */
#ifndef QRXPUSHBUTTON_P_H
#define QRXPUSHBUTTON_P_H

#include "qrxpushbutton.h"

class RXWIDGETS_TEST_EXPORT QRXPushButtonPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXPushButton)
public:
    QRXPushButtonPrivate();
    ~QRXPushButtonPrivate() override;

    void init();
};

#endif
