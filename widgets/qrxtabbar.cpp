/*
 * Tab bar whose tab height and maximum tab width come from QRXConfig at init and can be replaced
 * by SetTabBarProperty. resizeEvent stores the bar's width, and tabSizeHint uses it to shrink tabs
 * equally once they would not all fit at the maximum width. Close buttons start hidden on a tab's
 * right side; a click is mapped back to that button's tab and re-emitted as tabCloseRequested.
 */
#include "qrxtabbar.h"
#include "qrxtabbar_p.h"

#include "qrxbutton.h"
#include "qrxconfig.h"
#include "rxtabbuttons.h"

#include <QResizeEvent>

// Zeros only until init overwrites them from the configuration.
QRXTabBarPrivate::QRXTabBarPrivate()
    : height(0)
    , barWidth(0)
    , paddingLeft(0)
    , tabTextImageSpace(0)
    , maxTabWidth(0)
{
}

QRXTabBarPrivate::~QRXTabBarPrivate() = default;

void QRXTabBarPrivate::init()
{
    QRX_Q(QRXTabBar);
    const TabBarStruct record = QRXConfig::Instance()->GetTabBarConfig();
    height = record.height;
    paddingLeft = record.paddingLeft;
    tabTextImageSpace = record.tabTextImageSpace;
    maxTabWidth = record.maxTabWidth;
    // Stays 0 until the first resize event reports the real width.
    barWidth = 0;
    q->setElideMode(Qt::ElideRight);
    q->setFocusPolicy(Qt::NoFocus);
    q->setMouseTracking(true);
    q->setUsesScrollButtons(false);
    // Tabs keep their hinted widths instead of sharing out the spare room.
    q->setExpanding(false);
    q->setTabsClosable(false);
    // Removing the current tab selects the one that was current before it.
    q->setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    // Two pixels taller than the configured height, matching the tab height tabSizeHint gives.
    q->resize(0, height + 2);
}

QRXTabBar::QRXTabBar(QWidget* parent)
    : QTabBar(parent)
    , QRXBaseObject(*new QRXTabBarPrivate)
{
    qrx_d_func()->init();
    connect(this, &QRXTabBar::currentChanged, this, &QRXTabBar::SoltCurrentChanged);
}

QRXTabBar::QRXTabBar(QRXTabBarPrivate& dd, QWidget* parent)
    : QTabBar(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
    connect(this, &QRXTabBar::currentChanged, this, &QRXTabBar::SoltCurrentChanged);
}

QRXTabBar::~QRXTabBar() = default;

void QRXTabBar::SetTabCloseButton(int index)
{
    QRX_D(QRXTabBar);
    // The close button is built from the bar's configured height and sent back to this bar when
    // clicked.
    QRXButton* button = NewCloseTabButton(this, d->height);
    connect(button, &QRXButton::clicked, this, &QRXTabBar::CloseTabWithTabButtonClicked);
    setTabButton(index, QTabBar::RightSide, button);
    button->hide();
}

void QRXTabBar::SetTabBarProperty(const TabBarStruct& property)
{
    QRX_D(QRXTabBar);
    d->height = property.height;
    d->paddingLeft = property.paddingLeft;
    d->tabTextImageSpace = property.tabTextImageSpace;
    d->maxTabWidth = property.maxTabWidth;
    // Repaints now; the new height and maximum width reach the tabs when the bar next asks for
    // size hints.
    update();
}

TabBarStruct* QRXTabBar::GetTabBarProperty() const
{
    const QRXTabBarPrivate* d = qrx_d_func();
    TabBarStruct* property = new TabBarStruct;
    property->height = d->height;
    property->paddingLeft = d->paddingLeft;
    property->tabTextImageSpace = d->tabTextImageSpace;
    property->maxTabWidth = d->maxTabWidth;
    return property;
}

void QRXTabBar::resizeEvent(QResizeEvent* event)
{
    // Stored before the base handles the resize, so size hints asked for during relayout see the
    // new width.
    qrx_d_func()->barWidth = event->size().width();
    QTabBar::resizeEvent(event);
}

QSize QRXTabBar::tabSizeHint(int index) const
{
    const QRXTabBarPrivate* d = qrx_d_func();
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(d->height + 2);
    if (d->maxTabWidth != 0) {
        const int tabs = count();
        // With maxTabWidth 120 and 5 tabs, a 500-pixel bar gives each tab 100; a 700-pixel bar
        // gives each 120.
        size.setWidth(d->barWidth < tabs * d->maxTabWidth ? d->barWidth / tabs : d->maxTabWidth);
    }
    return size;
}

void QRXTabBar::tabLayoutChange()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    // Only the current tab's button is moved, right-aligned inside its tab rectangle at its
    // present height.
    QWidget* button = tabButton(index, QTabBar::RightSide);
    if (button)
        button->move(tabRect(index).right() - button->width(), button->y());
}

void QRXTabBar::SoltCurrentChanged(int)
{
}

void QRXTabBar::CloseTabWithTabButtonClicked()
{
    // Null when the slot is called other than by a button's signal; then nothing is emitted.
    QRXButton* button = qobject_cast<QRXButton*>(sender());
    if (!button)
        return;
    // The button's own tab, not whichever tab happens to be current.
    for (int i = 0; i < count(); ++i) {
        if (tabButton(i, QTabBar::RightSide) == button) {
            emit tabCloseRequested(i);
            return;
        }
    }
}
