#ifndef QRXPUSHBUTTON_H
#define QRXPUSHBUTTON_H

#include "qrxbaseobject.h"

#include <QPushButton>

class QRXPushButtonPrivate;

// Push button addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXPushButton : public QPushButton, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXPushButton(QWidget* parent);
    virtual ~QRXPushButton();

protected:
    QRXPushButton(QRXPushButtonPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXPushButton)
    Q_DISABLE_COPY(QRXPushButton)
};

#endif
