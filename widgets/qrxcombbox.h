#ifndef QRXCOMBBOX_H
#define QRXCOMBBOX_H

#include "qrxbaseobject.h"

#include <QComboBox>

class QRXCombBoxPrivate;

// Combo box whose drop-down list is the library's list view; neither the
// box nor its list takes keyboard focus.
class RXWIDGETS_EXPORT QRXCombBox : public QComboBox, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXCombBox(QWidget* parent = nullptr);
    virtual ~QRXCombBox();

    void showPopup() override;

protected:
    QRXCombBox(QRXCombBoxPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXCombBox)
    Q_DISABLE_COPY(QRXCombBox)
};

#endif
