/*
 * Tests the configured tab bar on its own and inside QRXTabWidget. Tab widths are traced from a
 * property record and the bar's width. Close buttons are added per tab, start hidden and report
 * their tab's index. GetTabBarProperty hands out a separate heap record on each call, which the
 * tests own. A PaintCounter event filter, installed only after the first paints, shows whether a
 * style change repaints.
 */
#include "qrxbutton.h"
#include "qrxconfigtypes.h"
#include "qrxtabbar.h"
#include "qrxtabwidget.h"

#include <QtTest>

#include <memory>

// The configured tab bar and the tab widget around it: tab sizes, close
// buttons, the property record and the style type.
class TestTabBar : public QObject
{
    Q_OBJECT
private slots:
    void tabWidths_data();
    void tabWidths();
    void naturalWidthsFollowTexts();
    void closeRequestIndex_data();
    void closeRequestIndex();
    void propertyRecords();
    void styleTypeRepaintsOnChange_data();
    void styleTypeRepaintsOnChange();
    void tabWidgetBar();
};

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    // Counts only Paint events. Returning false lets every event go on to the widget, so counting
    // never stops painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Only maxTabWidth varies. The other fields match the defaults that propertyRecords reads back:
// 33, 5 and 5.
TabBarStruct record(int maxTabWidth)
{
    TabBarStruct r;
    r.height = 33;
    r.paddingLeft = 5;
    r.tabTextImageSpace = 5;
    r.maxTabWidth = maxTabWidth;
    return r;
}

} // namespace

void TestTabBar::tabWidths_data()
{
    QTest::addColumn<int>("maxTabWidth");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("width");
    // Bar width 500 with maxTabWidth 200: 500 / 3 = 166, 500 / 2 = 250 is capped to 200, and 500 /
    // 5 = 100.
    QTest::newRow("three narrowed") << 200 << 3 << true << 166;
    QTest::newRow("two fit") << 200 << 2 << true << 200;
    QTest::newRow("five narrowed") << 200 << 5 << true << 100;
    // A bar that is never resized or shown reports width 0 for every tab.
    QTest::newRow("before the first resize") << 200 << 3 << false << 0;
}

void TestTabBar::tabWidths()
{
    QFETCH(int, maxTabWidth);
    QFETCH(int, tabs);
    QFETCH(bool, shown);
    QRXTabBar bar;
    // The bar is 35 high even though the record's height is 33, and every tab rect is 35 high.
    QCOMPARE(bar.height(), 35);
    bar.SetTabBarProperty(record(maxTabWidth));
    for (int i = 0; i < tabs; ++i)
        bar.addTab(QStringLiteral("tab %1").arg(i));
    if (shown) {
        bar.resize(500, 35);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
    }
    for (int i = 0; i < tabs; ++i) {
        // QTEST compares against the current row's "width" column.
        QTEST(bar.tabRect(i).width(), "width");
        QCOMPARE(bar.tabRect(i).height(), 35);
    }
}

void TestTabBar::naturalWidthsFollowTexts()
{
    QRXTabBar bar;
    QTabBar plain;
    // Both bars get the same settings so that the plain QTabBar serves as the reference. The cast
    // gives the initializer list a single element type.
    for (QTabBar* b : { static_cast<QTabBar*>(&bar), &plain }) {
        b->setElideMode(Qt::ElideRight);
        b->setExpanding(false);
        b->addTab(QStringLiteral("a"));
        b->addTab(QStringLiteral("a much longer tab title"));
    }
    bar.resize(500, 35);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.tabRect(1).width() > bar.tabRect(0).width());
    for (int i = 0; i < 2; ++i) {
        // The default maxTabWidth is 0, and here the widths match a plain QTabBar's text-based
        // widths.
        QCOMPARE(bar.tabRect(i).width(), plain.tabRect(i).width());
        QCOMPARE(bar.tabRect(i).height(), 35);
    }
}

void TestTabBar::closeRequestIndex_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicked");
    QTest::newRow("current tab's button") << 1 << 1;
    QTest::newRow("another tab's button") << 0 << 2;
}

void TestTabBar::closeRequestIndex()
{
    QFETCH(int, current);
    QFETCH(int, clicked);
    QRXTabBar bar;
    for (int i = 0; i < 3; ++i) {
        bar.addTab(QStringLiteral("tab %1").arg(i));
        bar.SetTabCloseButton(i);
    }
    bar.resize(600, 35);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Buttons start hidden and switching tabs shows none.
    bar.setCurrentIndex(current);
    for (int i = 0; i < 3; ++i) {
        QRXButton* b = qobject_cast<QRXButton*>(bar.tabButton(i, QTabBar::RightSide));
        QVERIFY(b);
        QVERIFY(b->isHidden());
        QCOMPARE(b->GetButtonType(), QRXButton::OnlyImage);
        // Each close button is 33 high, the record's default height, inside a 35-high bar.
        QCOMPARE(b->height(), 33);
    }
    QWidget* button = bar.tabButton(clicked, QTabBar::RightSide);
    // The button is shown by hand because a hidden widget takes no click.
    button->show();
    QSignalSpy close(&bar, SIGNAL(tabCloseRequested(int)));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(close.count(), 1);
    // The emitted index is the clicked tab's, not the current one's. In row two, current 0 with
    // button 2 emits 2.
    QCOMPARE(close.at(0).at(0).toInt(), clicked);
}

void TestTabBar::propertyRecords()
{
    QRXTabBar bar;
    // Each call returns a new record that the caller must delete. The unique_ptrs do that, and the
    // records don't alias each other or the bar.
    std::unique_ptr<TabBarStruct> first(bar.GetTabBarProperty());
    std::unique_ptr<TabBarStruct> second(bar.GetTabBarProperty());
    QVERIFY(first.get() != second.get());
    QCOMPARE(first->height, 33);
    QCOMPARE(first->paddingLeft, 5);
    QCOMPARE(first->tabTextImageSpace, 5);
    QCOMPARE(first->maxTabWidth, 0);
    first->maxTabWidth = 99;
    QCOMPARE(second->maxTabWidth, 0);
    std::unique_ptr<TabBarStruct> third(bar.GetTabBarProperty());
    QCOMPARE(third->maxTabWidth, 0);

    QRXTabWidget tabs;
    TabBarStruct changed = record(120);
    changed.height = 40;
    changed.paddingLeft = 7;
    // Set through the tab widget and read back through it, the record keeps height 40, padding 7
    // and width 120.
    tabs.SetTabBarProperty(changed);
    std::unique_ptr<TabBarStruct> back(tabs.GetTabBarProperty());
    QCOMPARE(back->height, 40);
    QCOMPARE(back->paddingLeft, 7);
    QCOMPARE(back->maxTabWidth, 120);
}

void TestTabBar::styleTypeRepaintsOnChange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("repaint");
    // Common is the default, so setting it again asks for no repaint; Button changes the type and
    // must repaint.
    QTest::newRow("same type") << int(QRXTabWidget::Common) << false;
    QTest::newRow("button type") << int(QRXTabWidget::Button) << true;
}

void TestTabBar::styleTypeRepaintsOnChange()
{
    QFETCH(int, type);
    QFETCH(bool, repaint);
    QRXTabWidget tabs;
    QCOMPARE(tabs.GetStyleType(), QRXTabWidget::Common);
    QCOMPARE(tabs.property("styleType").toInt(), int(QRXTabWidget::Common));
    tabs.addTab(new QWidget, QStringLiteral("a"));
    tabs.resize(300, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QCoreApplication::processEvents(); // the first paints, before counting
    PaintCounter counter;
    // Installed only after the first paints were drained, so only paints caused by SetStyleType
    // are counted.
    tabs.installEventFilter(&counter);
    tabs.SetStyleType(static_cast<QRXTabWidget::StyleType>(type));
    QCOMPARE(int(tabs.GetStyleType()), type);
    if (repaint) {
        QTRY_VERIFY(counter.paints > 0);
    } else {
        // Any update the call scheduled would be delivered here, so a count of 0 shows none was
        // asked for.
        QCoreApplication::processEvents(); // delivers an update it might have asked for
        QCOMPARE(counter.paints, 0);
    }
}

void TestTabBar::tabWidgetBar()
{
    QRXTabWidget tabs;
    // The tab widget holds a QRXTabBar as a child, which the test reaches directly to click its
    // button.
    QRXTabBar* bar = tabs.findChild<QRXTabBar*>();
    QVERIFY(bar);
    QCOMPARE(tabs.focusPolicy(), Qt::NoFocus);
    tabs.addTab(new QWidget, QStringLiteral("a"));
    tabs.addTab(new QWidget, QStringLiteral("b"));
    tabs.SetTabCloseButton(1);
    tabs.resize(420, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));

    // One request reaches the tab widget's users, once.
    QSignalSpy close(&tabs, SIGNAL(tabCloseRequested(int)));
    QWidget* button = bar->tabButton(1, QTabBar::RightSide);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    // One click must give exactly one tabCloseRequested on the tab widget, with tab 1.
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toInt(), 1);
}

QTEST_MAIN(TestTabBar)
#include "tst_tabbar.moc"
