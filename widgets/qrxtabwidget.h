#ifndef QRXTABWIDGET_H
#define QRXTABWIDGET_H

#include "qrxbaseobject.h"

#include <QTabWidget>

struct TabBarStruct;
class QRXTabWidgetPrivate;

// Tab widget on the library's tab bar, stretched over its whole width; the
// style sheet picks one of two tab looks by the style type.
class RXWIDGETS_EXPORT QRXTabWidget : public QTabWidget, public QRXBaseObject
{
    Q_OBJECT
    Q_PROPERTY(StyleType styleType READ GetStyleType WRITE SetStyleType DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum StyleType { Common = 0, Button = 1 };
    Q_ENUM(StyleType)

    explicit QRXTabWidget(QWidget* parent = nullptr);
    virtual ~QRXTabWidget();

    void SetStyleType(const StyleType& type);
    StyleType GetStyleType() const;
    void SetTabBarProperty(const TabBarStruct& property);
    // A new record; the caller deletes it.
    TabBarStruct* GetTabBarProperty() const;
    void SetTabCloseButton(int index);

protected:
    QRXTabWidget(QRXTabWidgetPrivate& dd, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;

private:
    QRX_DECLARE_PRIVATE(QRXTabWidget)
    Q_DISABLE_COPY(QRXTabWidget)
};

#endif
