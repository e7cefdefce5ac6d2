#ifndef QRXBROWSERTABBAR_H
#define QRXBROWSERTABBAR_H

#include "qrxbaseobject.h"

#include <QTabBar>

class QRXBrowserTabBarPrivate;

// Browser-like tab bar with fixed metrics: it paints its tabs from two
// tiled images, keeps a close button on the current tab only and narrows
// the tabs evenly when they do not fit. It only asks its owner to create
// and close pages.
class RXWIDGETS_EXPORT QRXBrowserTabBar : public QTabBar, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXBrowserTabBar(QWidget* parent = nullptr);
    virtual ~QRXBrowserTabBar();

    QSize sizeHint() const override;

signals:
    void TabCreate();
    void TabsCloseOther(int index);

public slots:
    // The page menu for a position in the bar's coordinates.
    void ContextMenuRequested(const QPoint& position);
    void SoltCurrentChanged(int index);

protected:
    QRXBrowserTabBar(QRXBrowserTabBarPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void tabLayoutChange() override;

private:
    QRX_DECLARE_PRIVATE(QRXBrowserTabBar)
    Q_DISABLE_COPY(QRXBrowserTabBar)
};

#endif
