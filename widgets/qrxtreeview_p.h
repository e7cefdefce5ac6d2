/*
 * Private data for QRXTreeView: it holds no state, only the init that configures the view.
 */
#ifndef QRXTREEVIEW_P_H
#define QRXTREEVIEW_P_H

#include "qrxtreeview.h"

class RXWIDGETS_TEST_EXPORT QRXTreeViewPrivate : public QRXBaseObjectPrivate
{
    QRX_DECLARE_PUBLIC(QRXTreeView)
public:
    QRXTreeViewPrivate();
    ~QRXTreeViewPrivate() override;

    void init();
};

#endif
