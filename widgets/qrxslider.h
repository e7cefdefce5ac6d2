#ifndef QRXSLIDER_H
#define QRXSLIDER_H

#include "qrxbaseobject.h"

#include <QSlider>

class QRXSliderPrivate;

// Slider addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXSlider : public QSlider, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXSlider(QWidget* parent = nullptr);
    virtual ~QRXSlider();

protected:
    QRXSlider(QRXSliderPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXSlider)
    Q_DISABLE_COPY(QRXSlider)
};

#endif
