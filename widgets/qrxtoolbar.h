#ifndef QRXTOOLBAR_H
#define QRXTOOLBAR_H

#include "qrxbaseobject.h"

#include <QWidget>

class QRXToolBarPrivate;

// The bar at the top of a module window: a row of widgets (as a rule the
// module buttons of the configuration) with separators between groups,
// spare width spread over stretch points, and the last widget flush right
// when there is no stretch point.
class RXWIDGETS_EXPORT QRXToolBar : public QWidget, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXToolBar(QWidget* parent);
    virtual ~QRXToolBar();

    // None of the four lays the row out again; AdjustToolBarPosition does.
    void AddWidgetToToolBar(QWidget* widget);
    void InsertWidgetToToolBar(int index, QWidget* widget);
    // Deletes the widget.
    void RemoveWidgetToToolBar(QWidget* widget, int from = 0);
    int GetWidgetIndexOfToolBar(QWidget* widget, int from = 0) const;
    void AddSeparateToToolBar();
    void AddStretch();

    void AdjustToolBarPosition();
    // The module buttons of the configuration's usually-function list, each
    // connected to the action slot of the parent window.
    void CreateDefaultWidgets();
    void SetUsuallyFunctionVisible(const QString& name, bool visible);
    void SetHorizontalBottomSplitVisible(bool visible);

protected:
    QRXToolBar(QRXToolBarPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXToolBar)
    Q_DISABLE_COPY(QRXToolBar)
};

#endif
