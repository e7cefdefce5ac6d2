#ifndef QRXTABLEVIEWFORSETTING_H
#define QRXTABLEVIEWFORSETTING_H

#include "qrxbaseobject.h"

#include <QTableView>

class QRXTableViewForSettingPrivate;

// Read-only row-selecting table of the control panel's settings pages, with
// no frame, grid or headers. It paints a gradient bar between columns and
// empty rows below the last one, so a short table still looks like a full
// list. The wheel does nothing.
class RXWIDGETS_EXPORT QRXTableViewForSetting : public QTableView, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXTableViewForSetting(QWidget* parent = nullptr);
    virtual ~QRXTableViewForSetting();

    // Height the style gives one item, plus 30.
    int GetItemViewHeight() const;

protected:
    QRXTableViewForSetting(QRXTableViewForSettingPrivate& dd, QWidget* parent);

    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXTableViewForSetting)
    Q_DISABLE_COPY(QRXTableViewForSetting)
};

#endif
