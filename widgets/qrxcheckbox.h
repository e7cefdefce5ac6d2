#ifndef QRXCHECKBOX_H
#define QRXCHECKBOX_H

#include "qrxbaseobject.h"

#include <QCheckBox>

class QRXCheckBoxPrivate;

// Check box addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXCheckBox : public QCheckBox, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXCheckBox(QWidget* parent = nullptr);
    virtual ~QRXCheckBox();

protected:
    QRXCheckBox(QRXCheckBoxPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXCheckBox)
    Q_DISABLE_COPY(QRXCheckBox)
};

#endif
