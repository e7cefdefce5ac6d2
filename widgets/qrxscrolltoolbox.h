#ifndef QRXSCROLLTOOLBOX_H
#define QRXSCROLLTOOLBOX_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXScrollToolBoxPrivate;

// Floating page-up and page-down buttons that a view puts over its lower
// edge; the owner does the paging.
class RXWIDGETS_EXPORT QRXScrollToolBox : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXScrollToolBox(QWidget* parent);
    virtual ~QRXScrollToolBox();

    // Centred over r horizontally, 8 pixels above r's height. Callers pass
    // a widget's own rectangle, so r's top is not looked at.
    void MoveToCenter(const QRect& r);

signals:
    void PageUp();
    void PageDown();

protected:
    QRXScrollToolBox(QRXScrollToolBoxPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXScrollToolBox)
    Q_DISABLE_COPY(QRXScrollToolBox)
};

#endif
