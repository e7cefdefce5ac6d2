#ifndef QRXEXLINEEDIT_P_H
#define QRXEXLINEEDIT_P_H

#include "qrxexlineedit.h"

class QRXLineEdit;

class RXWIDGETS_TEST_EXPORT QRXExLineEditPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXExLineEdit)
public:
    QRXExLineEditPrivate();
    ~QRXExLineEditPrivate() override;

    void init();
    // Links the completer's choices to the inner edit, once.
    void ConnectCompleter();
    void DisconnectCompleter();

    QWidget* leftWidget;
    QRXLineEdit* lineEdit;
    QWidget* rightWidget;

public slots:
    // Selects all text, or clears a selection there is.
    void DoSetFocus();
};

#endif
