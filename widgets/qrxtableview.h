#ifndef QRXTABLEVIEW_H
#define QRXTABLEVIEW_H

#include "qrxbaseobject.h"

#include <QTableView>

class QRXTableViewPrivate;

// Read-only table without frame, grid, vertical header, focus, editing or
// wheel scrolling. It paints its own gradient grid lines and frame, fills
// the free space below the last row with empty styled rows and, in custom
// scroll mode, scrolls page-wise by whole rows and reports the page count.
class RXWIDGETS_EXPORT QRXTableView : public QTableView, public QRXBaseObject
{
    Q_OBJECT

public:
    explicit QRXTableView(QWidget* parent = nullptr);
    virtual ~QRXTableView();

    // Height the style gives one item, plus 30.
    int GetItemViewHeight() const;
    // Height the style gives a header section, plus 10.
    int GetHeaderSectionHeight() const;

    bool GetIsCustomScrollMode() const;
    // Takes effect at the next geometry update or paint.
    void SetIsCustomScrollMode(bool custom);

    // In custom scroll mode the number of rows that fit counting back from
    // the top row (and the scroll bar follows it); else the page step.
    int GetPreviousPageStep();

Q_SIGNALS:
    void GeometriesChanged(int totalPages);

protected:
    QRXTableView(QRXTableViewPrivate& dd, QWidget* parent);

    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;

private:
    QRX_DECLARE_PRIVATE(QRXTableView)
    Q_DISABLE_COPY(QRXTableView)
};

#endif
