/*
 * Private half of the text edit; init installs it as a filter on the viewport, which is where
 * mouse releases land.
 */
#ifndef QRXTEXTEDIT_P_H
#define QRXTEXTEDIT_P_H

#include "qrxtextedit.h"

class RXWIDGETS_TEST_EXPORT QRXTextEditPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTextEdit)
public:
    QRXTextEditPrivate();
    ~QRXTextEditPrivate() override;

    void init();

    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif
