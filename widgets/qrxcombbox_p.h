/*
 * Private half of the combo box; its init installs the list view and focus policies.
 */
#ifndef QRXCOMBBOX_P_H
#define QRXCOMBBOX_P_H

#include "qrxcombbox.h"

class RXWIDGETS_TEST_EXPORT QRXCombBoxPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXCombBox)
public:
    QRXCombBoxPrivate();
    ~QRXCombBoxPrivate() override;

    void init();
};

#endif
