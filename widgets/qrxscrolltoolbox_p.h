/*
 * Private part of the scroll tool box: the two page buttons, null until init() creates them as
 * children of the box.
 */
#ifndef QRXSCROLLTOOLBOX_P_H
#define QRXSCROLLTOOLBOX_P_H

#include "qrxscrolltoolbox.h"

class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXScrollToolBoxPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXScrollToolBox)
public:
    QRXScrollToolBoxPrivate();
    ~QRXScrollToolBoxPrivate() override;

    void init();
    // The buttons' clicks become the box's signals.
    void ConnectButtons();

    QRXButton* pageUpButton;
    QRXButton* pageDownButton;
};

#endif
