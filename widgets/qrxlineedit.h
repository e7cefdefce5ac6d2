#ifndef QRXLINEEDIT_H
#define QRXLINEEDIT_H

#include "qrxbaseobject.h"

#include <QLineEdit>

class QRXLineEditPrivate;

// Line edit addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXLineEdit : public QLineEdit, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXLineEdit(QWidget* parent = nullptr);
    virtual ~QRXLineEdit();

protected:
    QRXLineEdit(QRXLineEditPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXLineEdit)
    Q_DISABLE_COPY(QRXLineEdit)
};

#endif
