/*
 * Private part of the group box; each of its constructors runs its init.
 */
#ifndef QRXGROUPBOX_P_H
#define QRXGROUPBOX_P_H

#include "qrxgroupbox.h"

class RXWIDGETS_TEST_EXPORT QRXGroupBoxPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXGroupBox)
public:
    QRXGroupBoxPrivate();
    ~QRXGroupBoxPrivate() override;

    void init();
};

#endif
