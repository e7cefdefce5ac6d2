/*
 * Builds the browser tab bar, the container that pairs it with an add button, and the tab widget
 * that uses both, then checks them. Each slot shows its widgets and checks tab geometry, the page
 * menu and its signals, close buttons, and pixels from a grab. A data-driven slot reads its
 * current row through QFETCH or QTEST. Menus are answered by a MenuAnswer created before the call
 * that opens them, because the menu runs its own event loop until it closes. Pixel checks use
 * dark() to tell black frame and text pixels from the light tab face.
 */
#include "qrxbrowsertabbar.h"
#include "qrxbrowsertabbarwidget.h"
#include "qrxbrowsertabwidget.h"
#include "qrxbutton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

// The browser tab bar and its two containers: tab widths, the page menu,
// close buttons on the current tab, and where icons and texts are painted.
class TestBrowserTabs : public QObject
{
    Q_OBJECT
private slots:
    void tabWidths_data();
    void tabWidths();
    void pageMenu_data();
    void pageMenu();
    void containerMenuUsesBarCoordinates();
    void rightClickOnChildrenOpensNoMenu();
    void closeButtons();
    void iconAndTextPositions_data();
    void iconAndTextPositions();
    void disabledTabIcon();
    void containersSizes();
};

namespace {

// Answers the next popup menu: records its entries, then triggers the
// entry with the given text (or closes the menu when there is none).
class MenuAnswer : public QObject
{
public:
    // Because the timer starts here, the object must exist before the call that opens a menu. It
    // then fires every 10 ms from inside that menu's event loop until a popup is active.
    explicit MenuAnswer(const QString& choose)
        : m_choose(choose)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The popup is null until the menu's loop has shown it, so returning early lets the
            // next tick try again.
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopping first means each MenuAnswer handles at most one menu, even though later
            // ticks come in while that menu is closing.
            m_timer.stop();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                // Texts are recorded in menu order, so a test that compares the whole list also
                // checks the order.
                entries << a->text();
                if (a->text() == m_choose)
                    chosen = a;
            }
            // The flag is read after the opening call returns; if it stays false, no popup was
            // ever active while this object was waiting.
            opened = true;
            if (chosen) {
                // Choosing the entry and pressing Return triggers it the way a keyboard user
                // would, so the menu emits the action's signal and closes.
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                // With no matching text the menu closes and no action is triggered.
                menu->close();
            }
        });
        m_timer.start();
    }

    QStringList entries;
    bool opened = false;

private:
    QString m_choose;
    QTimer m_timer;
};

// The pixmap has one colour, so a painted pixel can be compared exactly with that colour.
QIcon solidIcon(const QColor& colour, int size = 16)
{
    QPixmap p(size, size);
    p.fill(colour);
    return QIcon(p);
}

// Each channel must be below 60, so (50, 50, 50) counts as dark but pure red (255, 0, 0) does not.
bool dark(const QColor& c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() < 60;
}

// First column, from x on, whose pixels in the middle band of the tab hold text.
int firstTextColumn(const QImage& image, int from, int to, int top, int bottom)
{
    // Columns are scanned left to right. Six rows are skipped at the top and bottom so the black
    // top frame line is not taken for text. The result is -1 when no column holds a dark pixel.
    for (int x = from; x < to; ++x)
        for (int y = top + 6; y < bottom - 6; ++y)
            if (dark(image.pixelColor(x, y)))
                return x;
    return -1;
}

} // namespace

// The bar is 974 wide. Up to three tabs keep 250 each, and more tabs share the width rounded down.
// For example, 974 / 4 = 243.5 gives 243, 974 / 5 gives 194, and 974 / 8 gives 121.
void TestBrowserTabs::tabWidths_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("width");
    QTest::newRow("one") << 1 << 250;
    QTest::newRow("three") << 3 << 250;
    QTest::newRow("four do not fit") << 4 << 243;
    QTest::newRow("five") << 5 << 194;
    QTest::newRow("eight") << 8 << 121;
}

void TestBrowserTabs::tabWidths()
{
    QFETCH(int, tabs);
    // The bar sits in a window, as it does in a program.
    QWidget window;
    window.resize(1000, 100);
    // The bar takes its size from the window it is placed in, so it is already 974 x 26 before
    // anything is shown.
    QRXBrowserTabBar& bar = *new QRXBrowserTabBar(&window);
    QCOMPARE(bar.size(), QSize(974, 26));
    for (int i = 0; i < tabs; ++i)
        bar.addTab(QStringLiteral("page %1").arg(i));
    window.show();
    // Tab rectangles are read only after the window is exposed, once the bar has its final
    // geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < tabs; ++i) {
        QTEST(bar.tabRect(i).width(), "width");
        QCOMPARE(bar.tabRect(i).height(), 26);
    }
    QCOMPARE(bar.sizeHint().height(), 26);
}

void TestBrowserTabs::pageMenu_data()
{
    QTest::addColumn<int>("tab"); // the tab under the click, -1 for none
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("argument");

    // The order here is add, close, close others. The rows below tie each entry to the signal it
    // should emit.
    const QStringList three{ QStringLiteral("添加新页面"), QStringLiteral("关闭"), QStringLiteral("关闭其他页面") };
    // With three 250-wide tabs ending at x = 750, the point (960, 10) lies beside every tab, so
    // only the add entry is offered.
    QTest::newRow("no tab: add only") << -1 << "添加新页面" << QStringList{ QStringLiteral("添加新页面") } << "create" << -1;
    QTest::newRow("add on a tab") << 2 << "添加新页面" << three << "create" << -1;
    QTest::newRow("close the clicked tab") << 2 << "关闭" << three << "close" << 2;
    // The current tab is 1, so argument 0 shows that the signal carries the clicked tab and not
    // the current one.
    QTest::newRow("close others than the clicked tab") << 0 << "关闭其他页面" << three << "others" << 0;
}

void TestBrowserTabs::pageMenu()
{
    QFETCH(int, tab);
    QFETCH(QString, choose);
    QRXBrowserTabBar bar;
    for (int i = 0; i < 3; ++i)
        bar.addTab(QStringLiteral("page %1").arg(i));
    // Making tab 1 current keeps the clicked tab (0 or 2) apart from the current one in every row.
    bar.setCurrentIndex(1);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    // These spies use signal signature strings, which must match the declared signals exactly.
    QSignalSpy create(&bar, SIGNAL(TabCreate()));
    QSignalSpy close(&bar, SIGNAL(tabCloseRequested(int)));
    QSignalSpy others(&bar, SIGNAL(TabsCloseOther(int)));
    MenuAnswer answer(choose);
    const QPoint at = tab >= 0 ? bar.tabRect(tab).center() : QPoint(960, 10);
    // The slot is called directly with a point in bar coordinates, so no mouse event is involved.
    bar.ContextMenuRequested(at);
    QVERIFY(answer.opened);
    QTEST(answer.entries, "entries");

    QFETCH(QString, signal);
    QFETCH(int, argument);
    // Exactly one spy may count one emission, and the other two must count none.
    QCOMPARE(create.count(), signal == QLatin1String("create") ? 1 : 0);
    QCOMPARE(close.count(), signal == QLatin1String("close") ? 1 : 0);
    QCOMPARE(others.count(), signal == QLatin1String("others") ? 1 : 0);
    if (signal == QLatin1String("close"))
        QCOMPARE(close.at(0).at(0).toInt(), argument);
    if (signal == QLatin1String("others"))
        QCOMPARE(others.at(0).at(0).toInt(), argument);

    // The bar's own right click is left to whoever connects its signal.
    QCOMPARE(bar.contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestBrowserTabs::containerMenuUsesBarCoordinates()
{
    QRXBrowserTabBarWidget widget;
    QRXBrowserTabBar* bar = widget.GetBrowserTabBar();
    bar->addTab(QStringLiteral("first"));
    bar->addTab(QStringLiteral("second"));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // The bar sits 10 pixels to the right inside its container, which is the offset the next check
    // relies on.
    QCOMPARE(bar->pos(), QPoint(10, 0));

    // The left margin lies beside the bar: in the bar's own coordinates
    // no tab is there, though the first tab would be at the same numbers.
    QSignalSpy close(&widget, SIGNAL(TabCloseRequested(int)));
    QSignalSpy create(&widget, SIGNAL(TabCreate()));
    MenuAnswer answer(QStringLiteral("添加新页面"));
    // The point (5, 10) in the container becomes (-5, 10) in the bar. Only a mapped point misses
    // the first tab; an unmapped one would hit it and bring up three entries.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 10), widget.mapToGlobal(QPoint(5, 10)));
    QApplication::sendEvent(&widget, &event);
    QVERIFY(answer.opened);
    QCOMPARE(answer.entries, QStringList{ QStringLiteral("添加新页面") });
    QCOMPARE(create.count(), 1);
    QCOMPARE(close.count(), 0);
}

void TestBrowserTabs::rightClickOnChildrenOpensNoMenu()
{
    QRXBrowserTabBarWidget widget;
    QRXBrowserTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("page"));
    tabs.resize(600, 300);
    widget.show();
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    // The add button is found in two ways: as the tab widget's top-right corner widget, or as a
    // direct child of the bar container.
    for (QWidget* container : { static_cast<QWidget*>(&widget), static_cast<QWidget*>(&tabs) }) {
        QTabWidget* tabWidget = qobject_cast<QTabWidget*>(container);
        QRXButton* add = tabWidget ? qobject_cast<QRXButton*>(tabWidget->cornerWidget(Qt::TopRightCorner))
                                   : container->findChild<QRXButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(add);
        QSignalSpy create(container, SIGNAL(TabCreate()));
        MenuAnswer answer{ QString() };
        // The button's centre is mapped into the container, so the event lands over the button.
        const QPoint at = add->mapTo(container, add->rect().center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, container->mapToGlobal(at));
        // A menu opened here would block inside sendEvent, where the answer's timer would record
        // it and close it. So opened staying false means no menu was shown.
        QApplication::sendEvent(container, &event);
        QCoreApplication::processEvents();
        QVERIFY(!answer.opened);
        // A left click on the same button asks for a page.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(create.count(), 1);
    }
}

void TestBrowserTabs::closeButtons()
{
    QRXBrowserTabBar bar;
    bar.addTab(QStringLiteral("first"));
    bar.addTab(QStringLiteral("second"));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto buttons = [&bar] { return bar.findChildren<QRXButton*>(); };
    // Two tabs but one button: a close button exists only once its tab has been current.
    QCOMPARE(buttons().size(), 1);
    QWidget* first = bar.tabButton(0, QTabBar::RightSide);
    QVERIFY(first && first->isVisible());
    // The button is 14 + 10 wide and 24 high.
    QCOMPARE(first->size(), QSize(14 + 10, 24));

    bar.setCurrentIndex(1);
    QWidget* second = bar.tabButton(1, QTabBar::RightSide);
    QVERIFY(second && second->isVisible());
    // A tab that stops being current keeps its button, but hidden.
    QVERIFY(first->isHidden());
    bar.setCurrentIndex(0);
    bar.setCurrentIndex(1);
    // Switching back and forth reuses the existing buttons, so there are still two.
    QCOMPARE(buttons().size(), 2);
    QVERIFY(first->isHidden());
    QVERIFY(second->isVisible());
    // The button is right-aligned: for a tab ending at column 499 and a 24-wide button, x = 475.
    QCOMPARE(second->x(), bar.tabRect(1).right() - second->width());

    QSignalSpy close(&bar, SIGNAL(tabCloseRequested(int)));
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toInt(), 1);

    // Removing every tab leaves no stray button behind.
    bar.removeTab(1);
    bar.removeTab(0);
    for (QRXButton* b : buttons())
        QVERIFY(b->isHidden() || !b->parentWidget()->isVisible());
}

// Text starts 6 pixels into a tab without an icon. With a 16-pixel icon at columns 4 to 19, text
// starts at 26.
void TestBrowserTabs::iconAndTextPositions_data()
{
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("textStart");
    QTest::newRow("text only") << false << 6;
    QTest::newRow("16-pixel icon") << true << 26;
}

void TestBrowserTabs::iconAndTextPositions()
{
    QFETCH(bool, icon);
    QFETCH(int, textStart);
    QRXBrowserTabBar bar;
    bar.addTab(QStringLiteral("current"));
    // An other tab: black text on its light face.
    const int index = icon ? bar.addTab(solidIcon(Qt::red), QStringLiteral("HHHH")) : bar.addTab(QStringLiteral("HHHH"));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage shot = bar.grab().toImage();
    const QRect tab = bar.tabRect(index);
    if (icon) {
        // A 16-pixel icon centred vertically starts 8 rows above the tab's centre row.
        const int top = tab.center().y() - 8;
        QCOMPARE(shot.pixelColor(tab.left() + 4, top), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(tab.left() + 19, top + 15), QColor(Qt::red));
        // One column before and one column after the icon must not be red, which pins the icon to
        // columns 4 to 19.
        QVERIFY(shot.pixelColor(tab.left() + 3, top + 4) != QColor(Qt::red));
        QVERIFY(shot.pixelColor(tab.left() + 20, top + 4) != QColor(Qt::red));
    }
    // The frame: black top and left lines.
    QVERIFY(dark(shot.pixelColor(tab.left() + 40, tab.top())));
    QVERIFY(dark(shot.pixelColor(tab.left(), tab.top() + 10)));
    // The scan starts one column in, past the black left frame line.
    const int column = firstTextColumn(shot, tab.left() + 1, tab.right(), tab.top(), tab.bottom());
    const int start = tab.left() + textStart;
    // Three pixels of slack allow for the space before the first glyph. The message gives the
    // found column relative to the tab's left edge.
    QVERIFY2(column >= start && column <= start + 3, qPrintable(QStringLiteral("text at %1").arg(column - tab.left())));
}

void TestBrowserTabs::disabledTabIcon()
{
    QRXBrowserTabBar bar;
    bar.addTab(QStringLiteral("current"));
    const int index = bar.addTab(solidIcon(Qt::red), QStringLiteral("off"));
    bar.setTabEnabled(index, false);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage shot = bar.grab().toImage();
    const QRect tab = bar.tabRect(index);
    // Column 12 lies inside the icon's columns 4 to 19, on the tab's centre row.
    const QColor c = shot.pixelColor(tab.left() + 12, tab.center().y());
    // The disabled pixmap is greyed, not the red original.
    QVERIFY(c != QColor(Qt::red));
    // Grey has nearly equal red and green, while the red original differs by 255.
    QVERIFY(qAbs(c.red() - c.green()) < 40);
}

void TestBrowserTabs::containersSizes()
{
    QWidget window;
    window.resize(1100, 100);
    QRXBrowserTabBarWidget& widget = *new QRXBrowserTabBarWidget(&window);
    // Inside an 1100-wide window the container is 1024 x 28, before anything is shown.
    QCOMPARE(widget.size(), QSize(1024, 28));
    QRXButton* add = nullptr;
    for (QRXButton* b : widget.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly))
        add = b;
    QVERIFY(add);
    // The add button keeps 10 pixels from the right edge and 2 from the bottom row. With height
    // 28, its bottom row is 27 - 2 = 25.
    QCOMPARE(add->pos(), QPoint(1024 - add->width() - 10, 27 - add->height() - 2));
    widget.resize(800, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After resizing to 40 high, the 26-high bar sits 2 pixels above the bottom: y = 40 - 26 - 2 =
    // 12.
    QCOMPARE(widget.GetBrowserTabBar()->pos(), QPoint(10, 40 - 26 - 2));
    QCOMPARE(add->pos(), QPoint(800 - add->width() - 10, 39 - add->height() - 2));
    // The split line along the bottom comes from the cached art.
    const QImage shot = widget.grab().toImage();
    const QImage split(QStringLiteral(":/images/split.png"));
    // Row 37 is near the bottom of the 40-high container, where the split line is painted. It is
    // compared with the image's first pixel.
    QCOMPARE(shot.pixelColor(400, 37).rgb(), split.pixelColor(0, 0).rgb());

    QRXBrowserTabWidget tabs;
    // The tab widget uses the browser tab bar and puts a button in its top-right corner.
    QVERIFY(qobject_cast<QRXBrowserTabBar*>(tabs.findChild<QRXBrowserTabBar*>()));
    QVERIFY(qobject_cast<QRXButton*>(tabs.cornerWidget(Qt::TopRightCorner)));
    QSignalSpy close(&tabs, SIGNAL(tabCloseRequested(int)));
    tabs.addTab(new QWidget, QStringLiteral("a"));
    tabs.addTab(new QWidget, QStringLiteral("b"));
    tabs.resize(600, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QRXBrowserTabBar* bar = tabs.findChild<QRXBrowserTabBar*>();
    // The first added tab is current, so its close button is the visible one. Clicking it makes
    // the tab widget emit tabCloseRequested(0).
    QTest::mouseClick(bar->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toInt(), 0);
}

QTEST_MAIN(TestBrowserTabs)
#include "tst_browsertabs.moc"
