#ifndef QRXTABLEVIEW_P_H
#define QRXTABLEVIEW_P_H

#include "qrxtableview.h"

class RXWIDGETS_TEST_EXPORT QRXTableViewPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTableView)
public:
    QRXTableViewPrivate();
    ~QRXTableViewPrivate() override;

    void init();
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool customMode() const;
    // Rows that fit the viewport from the top row on (forwards) or back from
    // it; sets the scroll bar to that many rows a page.
    int FitRows(bool forwards);
    int PageCount() const;

    bool isCustomScrollMode;
};

#endif
