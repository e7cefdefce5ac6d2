#ifndef QRXCOMMONBAR_H
#define QRXCOMMONBAR_H

#include "qrxbaseobject.h"

#include <QWidget>

class QImage;
class QRXCommonBarPrivate;

// A strip as wide as the main window with a tiled background image, on
// which module windows put their own controls.
class RXWIDGETS_EXPORT QRXCommonBar : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXCommonBar(QWidget* parent = nullptr);
    virtual ~QRXCommonBar();

    // The bar takes the image's height and tiles it.
    void SetBackgroundImage(const QImage& image);

protected:
    QRXCommonBar(QRXCommonBarPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXCommonBar)
    Q_DISABLE_COPY(QRXCommonBar)
};

#endif
