/*
 * Private state of the address edit: the four octet fields from left to right and the three dot
 * labels, all children of the public widget.
 */
#ifndef QRXIPADDREDIT_P_H
#define QRXIPADDREDIT_P_H

#include "qrxipaddredit.h"

class QLabel;
class QRXIpPartLineEdit;

class RXWIDGETS_TEST_EXPORT QRXIpAddrEditPrivate : public QRXBaseObjectPrivate
{
    Q_OBJECT
    QRX_DECLARE_PUBLIC(QRXIpAddrEdit)
public:
    QRXIpAddrEditPrivate();
    ~QRXIpAddrEditPrivate() override;

    void init();
    void LayoutParts(const QSize& size);
    QString JoinedText() const;

    QRXIpPartLineEdit* parts[4];
    QLabel* dots[3];

public slots:
    void TextChanged(const QString&);
    void TextEdited(const QString&);
};

#endif
