#ifndef QRXDIALOG_P_H
#define QRXDIALOG_P_H

#include "qrxdialog.h"

class QGroupBox;
class QLabel;

class RXWIDGETS_TEST_EXPORT QRXDialogPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXDialog)
public:
    QRXDialogPrivate();
    ~QRXDialogPrivate() override;

    void init();
    // Places the three parts inside an area of width w and height h (the
    // dialog, or the group box that holds them).
    void LayoutParts(int w, int h);
    QGroupBox* GroupBox() const;

    QLabel* titleLabel;
    QLabel* contentBox;
    QLabel* buttonBox;
    bool coveringDesktop;
};

#endif
