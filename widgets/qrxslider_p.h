/*
 * Private part of the slider; it adds only init, which sets the defaults.
 */
#ifndef QRXSLIDER_P_H
#define QRXSLIDER_P_H

#include "qrxslider.h"

class RXWIDGETS_TEST_EXPORT QRXSliderPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXSlider)
public:
    QRXSliderPrivate();
    ~QRXSliderPrivate() override;

    void init();
};

#endif
