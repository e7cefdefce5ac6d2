#ifndef QRXBROWSERTABWIDGET_H
#define QRXBROWSERTABWIDGET_H

#include "qrxbaseobject.h"

#include <QTabWidget>

class QRXBrowserTabWidgetPrivate;

// Tab widget on a browser tab bar with the add-page button as its top-right
// corner widget. Close requests come as tabCloseRequested(int).
class RXWIDGETS_EXPORT QRXBrowserTabWidget : public QTabWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXBrowserTabWidget(QWidget* parent = nullptr);
    virtual ~QRXBrowserTabWidget();

signals:
    void TabCreate();
    void TabsCloseOther(int index);

protected:
    QRXBrowserTabWidget(QRXBrowserTabWidgetPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXBrowserTabWidget)
    Q_DISABLE_COPY(QRXBrowserTabWidget)
};

#endif
