/*
 * Private part of the progress bar; init() sets its focus policy, alignment and initial value.
 */
#ifndef QRXPROGRESSBAR_P_H
#define QRXPROGRESSBAR_P_H

#include "qrxprogressbar.h"

class RXWIDGETS_TEST_EXPORT QRXProgressBarPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXProgressBar)
public:
    QRXProgressBarPrivate();
    ~QRXProgressBarPrivate() override;

    void init();
};

#endif
