/*
 * Private part of the line edit; both constructors call its empty init.
 */
#ifndef QRXLINEEDIT_P_H
#define QRXLINEEDIT_P_H

#include "qrxlineedit.h"

class RXWIDGETS_TEST_EXPORT QRXLineEditPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXLineEdit)
public:
    QRXLineEditPrivate();
    ~QRXLineEditPrivate() override;

    void init();
};

#endif
