#ifndef QRXIPADDREDIT_H
#define QRXIPADDREDIT_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXIpAddrEditPrivate;

// IPv4 address in dotted form: four octet fields with dots between them.
class RXWIDGETS_EXPORT QRXIpAddrEdit : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXIpAddrEdit(QWidget* parent);
    virtual ~QRXIpAddrEdit();

    // Anything but a whole dotted address empties the four fields.
    void SetText(const QString& text);
    QString GetText() const;

signals:
    void TextChangedRequest(const QString& text);
    void TextEditedRequest(const QString& text);

protected:
    QRXIpAddrEdit(QRXIpAddrEditPrivate& dd, QWidget* parent);

    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXIpAddrEdit)
    Q_DISABLE_COPY(QRXIpAddrEdit)
};

#endif
