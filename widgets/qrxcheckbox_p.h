/*
 * Private part of the check box, with no fields; init sets only the focus policy.
 */
#ifndef QRXCHECKBOX_P_H
#define QRXCHECKBOX_P_H

#include "qrxcheckbox.h"

class RXWIDGETS_TEST_EXPORT QRXCheckBoxPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXCheckBox)
public:
    QRXCheckBoxPrivate();
    ~QRXCheckBoxPrivate() override;

    void init();
};

#endif
