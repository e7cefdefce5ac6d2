/*
 * Private half of the common bar; its init loads the default background image.
 */
#ifndef QRXCOMMONBAR_P_H
#define QRXCOMMONBAR_P_H

#include "qrxcommonbar.h"

class RXWIDGETS_TEST_EXPORT QRXCommonBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXCommonBar)
public:
    QRXCommonBarPrivate();
    ~QRXCommonBarPrivate() override;

    void init();
};

#endif
