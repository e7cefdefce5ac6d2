/*
 * Private part of the left column: frame image, configured title height, and the size from the
 * last resize.
 */
#ifndef QRXSETTINGLEFT_P_H
#define QRXSETTINGLEFT_P_H

#include "qrxsettingleft.h"

#include <QImage>
#include <QSize>

class RXWIDGETS_TEST_EXPORT QRXSettingLeftPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXSettingLeft)
public:
    QRXSettingLeftPrivate();
    ~QRXSettingLeftPrivate() override;

    void init();
    void RenderBackground();

    QImage background;
    int titleHeight;
    QSize size;
};

#endif
