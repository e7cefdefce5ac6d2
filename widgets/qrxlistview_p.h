/*
 * Private part of the list view, holding the use type that SetUseType changes and sizeHint and
 * paint read.
 */
#ifndef QRXLISTVIEW_P_H
#define QRXLISTVIEW_P_H

#include "qrxlistview.h"

class RXWIDGETS_TEST_EXPORT QRXListViewPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXListView)
public:
    QRXListViewPrivate();
    ~QRXListViewPrivate() override;

    void init();

    QRXListView::UseType useType;
};

#endif
