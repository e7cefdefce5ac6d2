#ifndef QRXTREEVIEW_H
#define QRXTREEVIEW_H

#include "qrxbaseobject.h"

#include <QTreeView>

class QRXTreeViewPrivate;

// Read-only tree view without frame, addressed by the style sheet under its own class name.
class RXWIDGETS_EXPORT QRXTreeView : public QTreeView, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXTreeView(QWidget* parent);
    virtual ~QRXTreeView();

protected:
    QRXTreeView(QRXTreeViewPrivate& dd, QWidget* parent);

private:
    QRX_DECLARE_PRIVATE(QRXTreeView)
    Q_DISABLE_COPY(QRXTreeView)
};

#endif
