#ifndef QRXTABBAR_H
#define QRXTABBAR_H

#include "qrxbaseobject.h"

#include <QTabBar>

struct TabBarStruct;
class QRXTabBarPrivate;

// Tab bar with the configured tab height and optional maximum tab width,
// and image-only close buttons that can be put on single tabs.
class RXWIDGETS_EXPORT QRXTabBar : public QTabBar, public QRXBaseObject
{
    Q_OBJECT
public:
    explicit QRXTabBar(QWidget* parent = nullptr);
    virtual ~QRXTabBar();

    // A new hidden close button on the right of tab index; whoever owns the
    // bar decides when it shows.
    void SetTabCloseButton(int index);
    void SetTabBarProperty(const TabBarStruct& property);
    // A new record; the caller deletes it.
    TabBarStruct* GetTabBarProperty() const;

protected:
    QRXTabBar(QRXTabBarPrivate& dd, QWidget* parent);

    void resizeEvent(QResizeEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void tabLayoutChange() override;

protected slots:
    void SoltCurrentChanged(int index);
    void CloseTabWithTabButtonClicked();

private:
    QRX_DECLARE_PRIVATE(QRXTabBar)
    Q_DISABLE_COPY(QRXTabBar)
};

#endif
