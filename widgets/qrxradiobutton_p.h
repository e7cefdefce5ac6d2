/*
 * Private part of the radio button; init() only turns keyboard focus off.
 */
#ifndef QRXRADIOBUTTON_P_H
#define QRXRADIOBUTTON_P_H

#include "qrxradiobutton.h"

class RXWIDGETS_TEST_EXPORT QRXRadioButtonPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXRadioButton)
public:
    QRXRadioButtonPrivate();
    ~QRXRadioButtonPrivate() override;

    void init();
};

#endif
