#ifndef QRXSETTINGLEFT_H
#define QRXSETTINGLEFT_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXSettingLeftPrivate;

// Left column of a settings page: a title strip and grey side lines over
// the panel colour, rendered at each resize. It never shrinks below the size
// it last had.
class RXWIDGETS_EXPORT QRXSettingLeft : public QWidget, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXSettingLeft(QWidget* parent = nullptr);
    virtual ~QRXSettingLeft();

    int GetTitleHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QRXSettingLeft(QRXSettingLeftPrivate& dd, QWidget* parent);

    // The area inside the side lines, from the last resize.
    QRect GetSettingLeftContentSize() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXSettingLeft)
    Q_DISABLE_COPY(QRXSettingLeft)
};

#endif
