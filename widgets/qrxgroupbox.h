#ifndef QRXGROUPBOX_H
#define QRXGROUPBOX_H

#include "qrxbaseobject.h"

#include <QGroupBox>

class QRXGroupBoxPrivate;

// Group box addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXGroupBox : public QGroupBox, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXGroupBox(QWidget* parent);
    virtual ~QRXGroupBox();

protected:
    QRXGroupBox(QRXGroupBoxPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXGroupBox)
    Q_DISABLE_COPY(QRXGroupBox)
};

#endif
