#ifndef QRXRADIOBUTTON_H
#define QRXRADIOBUTTON_H

#include "qrxbaseobject.h"

#include <QRadioButton>

class QRXRadioButtonPrivate;

// Radio button addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXRadioButton : public QRadioButton, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXRadioButton(QWidget* parent = nullptr);
    virtual ~QRXRadioButton();

protected:
    QRXRadioButton(QRXRadioButtonPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXRadioButton)
    Q_DISABLE_COPY(QRXRadioButton)
};

#endif
