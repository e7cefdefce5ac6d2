/*
 * Private part of the search field, a QObject so its Search() slot can receive the button's
 * clicks; button stays null until init().
 */
#ifndef QRXSEARCHEDIT_P_H
#define QRXSEARCHEDIT_P_H

#include "qrxexlineedit_p.h"
#include "qrxsearchedit.h"

class QRXButton;

class RXWIDGETS_TEST_EXPORT QRXSearchEditPrivate : public QRXExLineEditPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXSearchEdit)
public:
    QRXSearchEditPrivate();
    ~QRXSearchEditPrivate() override;

    void init();

    QRXButton* button;

public slots:
    void Search();
};

#endif
