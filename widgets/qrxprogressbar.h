#ifndef QRXPROGRESSBAR_H
#define QRXPROGRESSBAR_H

#include "qrxbaseobject.h"

#include <QProgressBar>

class QRXProgressBarPrivate;

// Progress bar addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXProgressBar : public QProgressBar, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXProgressBar(QWidget* parent = nullptr);
    virtual ~QRXProgressBar();

protected:
    QRXProgressBar(QRXProgressBarPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXProgressBar)
    Q_DISABLE_COPY(QRXProgressBar)
};

#endif
