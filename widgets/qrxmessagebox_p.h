#ifndef QRXMESSAGEBOX_P_H
#define QRXMESSAGEBOX_P_H

#include "qrxmessagebox.h"

class QGridLayout;

class RXWIDGETS_TEST_EXPORT QRXMessageBoxPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXMessageBox)
public:
    QRXMessageBoxPrivate();
    ~QRXMessageBoxPrivate() override;

    void init(const QString& title);
    // The grid of the parts, moved onto the group box when it is not there
    // yet; the box keeps an empty layout of its own for QMessageBox's sizing.
    QGridLayout* GroupGrid();
    // Once shown, the box keeps the size showEvent gave it: QMessageBox
    // would shrink it to its own (empty) layout at every layout request.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int buttonStripHeight;
    int titleHeight;
    int boxWidth;
    int boxHeight;
};

#endif
