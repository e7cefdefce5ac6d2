/*
 * The tab bar paints its tabs itself from two tiled images and ignores the style. It sizes tabs
 * from its last resized width, so they narrow evenly once they no longer fit. A close button is
 * created the first time a tab becomes current, and it is shown only on the current tab.
 * tabLayoutChange keeps it at the tab's right edge. The context menu and the close button only
 * emit requests: tabCloseRequested, TabsCloseOther and TabCreate. The owner then changes the
 * pages.
 */
#include "qrxbrowsertabbar.h"
#include "qrxbrowsertabbar_p.h"

#include "qrxbutton.h"
#include "qrxmenu.h"
#include "rxtabbuttons.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionTab>

QRXBrowserTabBarPrivate::QRXBrowserTabBarPrivate()
    : tabHeight(24)
    , barWidth(974)
    , textMarginLeft(6)
    , textMarginRight(6)
    , maxTabWidth(250)
{
}

QRXBrowserTabBarPrivate::~QRXBrowserTabBarPrivate() = default;

void QRXBrowserTabBarPrivate::init()
{
    QRX_Q(QRXBrowserTabBar);
    tabHeight = 24;
    barWidth = 974;
    textMarginLeft = 6;
    textMarginRight = 6;
    maxTabWidth = 250;
    otherTabImage = QPixmap(QStringLiteral(":/images/webbrowser_tabbar_other.png"));
    currentTabImage = QPixmap(QStringLiteral(":/images/webbrowser_tabbar_current.png"));
    q->setElideMode(Qt::ElideRight);
    q->setFocusPolicy(Qt::NoFocus);
    q->setMouseTracking(true);
    q->setContextMenuPolicy(Qt::CustomContextMenu);
    // Scroll buttons are off, so all tabs have to fit in the bar. tabSizeHint makes them fit by
    // narrowing them.
    q->setUsesScrollButtons(false);
    // Tabs keep their hinted widths instead of sharing out the spare room.
    q->setExpanding(false);
    q->setTabsClosable(false);
    q->setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    // The height is tabHeight plus 2, so 26 px with the default 24.
    q->resize(974, tabHeight + 2);
}

void QRXBrowserTabBarPrivate::PlaceTabButton(int index, QWidget* button)
{
    // Only x changes. The button's right edge lines up with the tab's right pixel, and its y stays
    // where it was.
    button->move(qrx_q_func()->tabRect(index).right() - button->width(), button->y());
}

void QRXBrowserTabBarPrivate::DrawTab(QPainter* painter, QStyleOptionTab& option, int index, bool current)
{
    QRX_Q(QRXBrowserTabBar);
    const QRect r = option.rect;
    // The current tab gets no bottom line, so it opens into the page below it. The other tabs are
    // closed off with a 1 px black line.
    const int bottomBorder = current ? 0 : 1;
    option.palette.setColor(QPalette::WindowText, current ? Qt::white : Qt::black);

    painter->setPen(Qt::NoPen);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
    painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), Qt::black);
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
    if (bottomBorder)
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), bottomBorder), Qt::black);

    const QPixmap& face = current ? currentTabImage : otherTabImage;
    // The image is tiled inside the 1 px border. A missing resource leaves the inside unpainted.
    if (!face.isNull())
        painter->drawTiledPixmap(r.adjusted(1, 1, -1, -1), face);

    int iconSpace = 0;
    const QIcon icon = q->tabIcon(index);
    if (!icon.isNull()) {
        const QIcon::Mode mode = q->isTabEnabled(index) ? QIcon::Normal : QIcon::Disabled;
        // The icon is at most 22x22. It sits 4 px from the left edge, centred vertically, and the
        // text moves right by its width plus 4.
        const QSize size = icon.actualSize(QSize(22, 22), mode, QIcon::Off);
        const QPixmap pixmap = icon.pixmap(size, mode, QIcon::Off);
        painter->drawPixmap(r.left() + 4, r.center().y() - pixmap.height() / 2, pixmap);
        iconSpace = pixmap.width() + 4;
    }

    int buttonWidth = 0;
    // Only the current tab carries a visible button, so only that tab gives up the button's width
    // to it.
    if (current) {
        if (QWidget* button = q->tabButton(index, QTabBar::RightSide))
            buttonWidth = button->width();
    }
    // For a 250 px tab with a 16 px icon and a 20 px button, the text width is 250-6-6-20-20 = 198
    // px, and elision cuts the title to fit.
    const QRect textRect(r.left() + textMarginLeft + iconSpace, r.top(),
                         r.width() - textMarginLeft - textMarginRight - iconSpace - buttonWidth, r.height());
    const QString text = option.fontMetrics.elidedText(q->tabText(index), Qt::ElideRight, textRect.width(),
                                                       Qt::TextShowMnemonic);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
}

void QRXBrowserTabBarPrivate::CloseTab()
{
    // The sender is the menu action. Its data holds the tab index stored when the menu was built.
    if (QAction* action = qobject_cast<QAction*>(sender()))
        emit qrx_q_func()->tabCloseRequested(action->data().toInt());
}

void QRXBrowserTabBarPrivate::CloseOtherTabs()
{
    if (QAction* action = qobject_cast<QAction*>(sender()))
        emit qrx_q_func()->TabsCloseOther(action->data().toInt());
}

void QRXBrowserTabBarPrivate::CloseTabWithTabButtonClicked()
{
    // The button sits on the current tab only.
    if (qobject_cast<QRXButton*>(sender()))
        emit qrx_q_func()->tabCloseRequested(qrx_q_func()->currentIndex());
}

QRXBrowserTabBar::QRXBrowserTabBar(QWidget* parent)
    : QTabBar(parent)
    , QRXBaseObject(*new QRXBrowserTabBarPrivate)
{
    qrx_d_func()->init();
    // currentChanged drives the creation, showing and hiding of the close buttons.
    connect(this, &QRXBrowserTabBar::currentChanged, this, &QRXBrowserTabBar::SoltCurrentChanged);
}

QRXBrowserTabBar::QRXBrowserTabBar(QRXBrowserTabBarPrivate& dd, QWidget* parent)
    : QTabBar(parent)
    , QRXBaseObject(dd)
{
    qrx_d_func()->init();
    connect(this, &QRXBrowserTabBar::currentChanged, this, &QRXBrowserTabBar::SoltCurrentChanged);
}

QRXBrowserTabBar::~QRXBrowserTabBar() = default;

QSize QRXBrowserTabBar::sizeHint() const
{
    const QRXBrowserTabBarPrivate* d = qrx_d_func();
    // The width is the smaller of the last resized width and the current width. The height is the
    // tab height plus 2.
    return QSize(d->barWidth < width() ? d->barWidth : width(), d->tabHeight + 2);
}

void QRXBrowserTabBar::ContextMenuRequested(const QPoint& position)
{
    QRX_D(QRXBrowserTabBar);
    QRXMenu menu;
    QAction* create = menu.addAction(QCoreApplication::translate("public", "添加新页面"));
    // The create entry is always added. The two close entries are added only when the position
    // falls on a tab.
    connect(create, &QAction::triggered, this, &QRXBrowserTabBar::TabCreate);
    const int index = tabAt(position);
    if (index >= 0) {
        QAction* close = menu.addAction(QCoreApplication::translate("public", "关闭"));
        // The index goes into the action's data, so the private slots can read it back from
        // sender().
        close->setData(index);
        connect(close, &QAction::triggered, d, &QRXBrowserTabBarPrivate::CloseTab);
        QAction* others = menu.addAction(QCoreApplication::translate("public", "关闭其他页面"));
        others->setData(index);
        connect(others, &QAction::triggered, d, &QRXBrowserTabBarPrivate::CloseOtherTabs);
    }
    // The menu runs modally at the cursor, whatever position was passed in.
    menu.exec(QCursor::pos());
}

void QRXBrowserTabBar::SoltCurrentChanged(int index)
{
    QRX_D(QRXBrowserTabBar);
    // No tab left: nothing to carry a button.
    if (index >= 0) {
        QWidget* button = tabButton(index, QTabBar::RightSide);
        // A tab gets its button the first time it becomes current and keeps it afterwards. Later
        // visits only show the button again and move it.
        if (!button) {
            QRXButton* close = NewCloseTabButton(this, d->tabHeight);
            connect(close, &QRXButton::clicked, d, &QRXBrowserTabBarPrivate::CloseTabWithTabButtonClicked);
            setTabButton(index, QTabBar::RightSide, close);
            button = close;
        }
        button->show();
        d->PlaceTabButton(index, button);
    }
    // Every other tab's button is hidden, so at most one close button is visible at a time.
    for (int i = 0; i < count(); ++i) {
        if (i == index)
            continue;
        if (QWidget* other = tabButton(i, QTabBar::RightSide))
            other->hide();
    }
    update();
}

void QRXBrowserTabBar::paintEvent(QPaintEvent*)
{
    QRX_D(QRXBrowserTabBar);
    QPainter painter(this);
    int selected = currentIndex();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        if (!isTabEnabled(i))
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        // A pressed tab takes over the selected role. It is skipped here and drawn last in the
        // current look.
        if (option.state & QStyle::State_Sunken) {
            selected = i;
            continue;
        }
        if (i == selected)
            continue;
        d->DrawTab(&painter, option, i, false);
    }
    // The selected tab is drawn after all the others, so it paints over any overlap with its
    // neighbours.
    if (selected >= 0) {
        QStyleOptionTab option;
        initStyleOption(&option, selected);
        d->DrawTab(&painter, option, selected, true);
    }
    adjustSize();
}

void QRXBrowserTabBar::resizeEvent(QResizeEvent* event)
{
    // The new width is saved before the base handler runs. The base handler lays out the tabs
    // through tabSizeHint.
    qrx_d_func()->barWidth = event->size().width();
    QTabBar::resizeEvent(event);
}

QSize QRXBrowserTabBar::tabSizeHint(int) const
{
    const QRXBrowserTabBarPrivate* d = qrx_d_func();
    QSize size(d->maxTabWidth, d->tabHeight + 2);
    const int tabs = count();
    // With barWidth 974 and 250 px tabs, 3 tabs keep 250 px each, but 4 tabs need 1000, so each
    // gets 974/4 = 243. With no tabs the product is 0 and the division is never reached.
    if (d->barWidth < tabs * d->maxTabWidth)
        size.setWidth(d->barWidth / tabs);
    return size;
}

void QRXBrowserTabBar::tabLayoutChange()
{
    QRX_D(QRXBrowserTabBar);
    const int index = currentIndex();
    // With no current tab there is no visible button to move.
    if (index < 0)
        return;
    if (QWidget* button = tabButton(index, QTabBar::RightSide))
        d->PlaceTabButton(index, button);
}
