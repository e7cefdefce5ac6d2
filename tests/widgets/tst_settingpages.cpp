/*
 * Tests the settings panels through subclasses that reach their private data: Content writes the
 * title-strip height, and Menu exposes the menu's row rectangles and pending triggers and lists
 * its category buttons. Entries are QActions added to the menu, each optionally carrying a
 * ControlPanelInterfaceData built from its text and category. The menu lays out one row per entry
 * of the current category below the strip, and a press on a row queues that action's trigger until
 * a delay has passed. Painting is checked by grabbing the shown widget and comparing pixels within
 * colour tolerances.
 */
#include "qrxbutton.h"
#include "qrxsettingcontent.h"
#include "qrxsettingcontent_p.h"
#include "qrxsettingleft.h"
#include "qrxsettingmenu.h"
#include "qrxsettingmenu_p.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

// The control panel's settings pages: the frame of both panels, the left
// column's size hints, and the category menu's rows, preferred height,
// delayed triggers and category buttons (shipped look: title strip 40,
// rows 50).
class TestSettingPages : public QObject
{
    Q_OBJECT
private slots:
    void leftColumnSizeHints();
    void contentFrame_data();
    void contentFrame();
    void leftColumnFrame();
    void rowsPerCategory_data();
    void rowsPerCategory();
    void preferredHeight_data();
    void preferredHeight();
    void onePressOneTrigger();
    void pressOutsideRows();
    void categoryThroughPostedPress();
    void secondCategoryMapReplacesButtons();
    void pressActionHighlight();
};

namespace {

class Content : public QRXSettingContent
{
public:
    // Writes titleHeight straight into the private data behind QRXBaseObject::d_ptr, so a test row
    // can remove the top strip.
    void setTitleHeight(int h) { static_cast<QRXSettingContentPrivate*>(QRXBaseObject::d_ptr.data())->titleHeight = h; }
};

class Menu : public QRXSettingMenu
{
public:
    // Gives tests the menu's private itemRects and pendingActions.
    QRXSettingMenuPrivate* d() { return static_cast<QRXSettingMenuPrivate*>(QRXBaseObject::d_ptr.data()); }
    QList<QRXButton*> categoryButtons()
    {
        QList<QRXButton*> list;
        // Category buttons are recognised only by the btnClassify name prefix followed by the id,
        // e.g. btnClassify-3 for id −3.
        for (QRXButton* b : findChildren<QRXButton*>())
            if (b->objectName().startsWith("btnClassify"))
                list << b;
        return list;
    }
};

// INT_MIN means no data at all. Otherwise the entry's data holds its text, 100 + category and the
// category, e.g. Network in category 2 carries 102 and 2.
QAction* entry(QWidget& menu, const QString& text, int category)
{
    QAction* action = new QAction(text, &menu);
    if (category != INT_MIN)
        action->setData(QVariant::fromValue(ControlPanelInterfaceData{ text, 100 + category, category }));
    menu.addAction(action);
    return action;
}

// The same sentinel that entry() checks against INT_MIN.
const int NoRecord = INT_MIN;

// Four entries: categories 1, 1, 2 and one without a record.
QList<QAction*> fourEntries(QWidget& menu)
{
    return { entry(menu, "Display", 1), entry(menu, "Sound", 1), entry(menu, "Network", 2),
             entry(menu, "Loose", NoRecord) };
}

// Category 3 has no entries, so it serves as the empty category.
QMap<int, QString> categories()
{
    return { { 1, QStringLiteral("常规") }, { 2, QStringLiteral("网络") }, { 3, QStringLiteral("系统") } };
}

// Compares only red, green and blue, each within the tolerance; alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Resizing before show makes the first paint happen at the final size; returns false if the window
// is never exposed.
bool shownAt(QWidget& widget, const QSize& size)
{
    widget.resize(size);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

// Line is the border colour; Body is the panel fill.
const QColor Line(70, 71, 71);
const QColor Body(30, 43, 57);

} // namespace

void TestSettingPages::leftColumnSizeHints()
{
    QRXSettingLeft left;
    QCOMPARE(left.GetTitleHeight(), 40);
    // Before it is shown the column reports fixed defaults; once shown, both hints follow its
    // current size.
    QCOMPARE(left.sizeHint(), QSize(10, 10));
    QCOMPARE(left.minimumSizeHint(), QSize(0, 0));
    QVERIFY(shownAt(left, QSize(220, 300)));
    QCOMPARE(left.sizeHint(), QSize(220, 300));
    QCOMPARE(left.minimumSizeHint(), QSize(220, 300));
}

void TestSettingPages::contentFrame_data()
{
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QString>("title");
    QTest::newRow("shipped strip with title") << 40 << QStringLiteral("日期和时间");
    QTest::newRow("shipped strip, no title") << 40 << QString();
    QTest::newRow("no strip") << 0 << QString();
}

void TestSettingPages::contentFrame()
{
    QFETCH(int, titleHeight);
    QFETCH(QString, title);

    Content content;
    QCOMPARE(content.GetTitleHeight(), 40);
    // Only after the default of 40 is confirmed does the row's height replace it.
    content.setTitleHeight(titleHeight);
    content.SetTitle(title);
    QCOMPARE(content.GetTitle(), title);
    QVERIFY(shownAt(content, QSize(300, 150)));
    const QImage image = content.grab().toImage();

    // Samples the centre, the first and last columns of a 300-pixel width, and the last row of a
    // 150-pixel height.
    QVERIFY(near(image.pixelColor(150, 100), Body));
    QVERIFY(near(image.pixelColor(0, 100), Line));
    QVERIFY(near(image.pixelColor(299, 100), Line));
    QVERIFY(near(image.pixelColor(150, 149), Line));
    if (titleHeight == 0) {
        // The lines run from the top.
        QVERIFY(near(image.pixelColor(0, 1), Line));
        QVERIFY(near(image.pixelColor(150, 1), Body));
        return;
    }
    // The strip shades from lighter at its top to darker near its bottom, within a tolerance of 6.
    QVERIFY(near(image.pixelColor(5, 1), QColor(71, 93, 110), 6));
    QVERIFY(near(image.pixelColor(5, 38), QColor(45, 61, 76), 6));
    // The side lines start below the strip, not beside it.
    QVERIFY(!near(image.pixelColor(0, 20), Line));
    bool textDrawn = false;
    // Scans mid-strip for any pixel lighter than 150, which only the title text reaches.
    for (int x = 100; x < 200; ++x)
        textDrawn = textDrawn || image.pixelColor(x, 20).lightness() > 150;
    QCOMPARE(textDrawn, !title.isEmpty());
}

void TestSettingPages::leftColumnFrame()
{
    Menu left; // the menu is a left column; its rows sit below the strip
    QVERIFY(shownAt(left, QSize(200, 200)));
    const QImage image = left.grab().toImage();
    // With no entries, y 60 below the strip shows plain body where rows would be.
    QVERIFY(near(image.pixelColor(100, 5), QColor(71, 93, 110), 8));
    QVERIFY(near(image.pixelColor(0, 120), Line));
    QVERIFY(near(image.pixelColor(199, 120), Line));
    QVERIFY(near(image.pixelColor(100, 199), Line));
    QVERIFY(near(image.pixelColor(100, 60), Body));
}

void TestSettingPages::rowsPerCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QList<int>>("rows"); // action indexes with a row, top down
    // Every category (−1) includes the entry without a record; category 3 has no rows.
    QTest::newRow("every category") << -1 << QList<int>{ 0, 1, 2, 3 };
    QTest::newRow("category 1") << 1 << QList<int>{ 0, 1 };
    QTest::newRow("category 2") << 2 << QList<int>{ 2 };
    QTest::newRow("empty category") << 3 << QList<int>{};
}

void TestSettingPages::rowsPerCategory()
{
    QFETCH(int, category);
    QFETCH(QList<int>, rows);

    Menu menu;
    const QList<QAction*> actions = fourEntries(menu);
    QMap<int, QString> map = categories();
    QVERIFY(shownAt(menu, QSize(250, 400)));
    menu.InitSystemCategoryMap(map, category);
    QCOMPARE(menu.GetCurrentSettingClassify(), category);

    // itemRects is keyed by action index, and QMap keys come out ascending, which matches the rows
    // from the top down.
    QCOMPARE(menu.d()->itemRects.keys(), rows);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(menu.d()->itemRects.value(rows.at(i)), QRect(1, 40 + 50 * i, 248, 50));

    // A press on the second row's place triggers that row's action, if any.
    QList<QSignalSpy*> spies;
    for (QAction* a : actions)
        spies << new QSignalSpy(a, &QAction::triggered);
    // y 115 is the middle of the second row's band, 90 to 139.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40 + 50 + 25));
    // With fewer than two rows nothing is under the press, so no spy may fire.
    const int expected = rows.size() > 1 ? rows.at(1) : -1;
    // Every delayed trigger has fired once none is pending.
    QTRY_VERIFY(menu.d()->pendingActions.isEmpty());
    for (int i = 0; i < actions.size(); ++i)
        QCOMPARE(spies.at(i)->size(), i == expected ? 1 : 0);
    // The spies were allocated with new and are freed here.
    qDeleteAll(spies);
}

void TestSettingPages::preferredHeight_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("height");
    // Heights add the 40 strip and 50 per row: four rows for every category, two for category 1,
    // one for category 2. The "all" row adds two 40-pixel bands, 40 + 80 + 200 = 320.
    QTest::newRow("single, every category") << 0 << -1 << 40 + 4 * 50;
    QTest::newRow("single, category 1") << 0 << 1 << 40 + 2 * 50;
    QTest::newRow("single, category 2") << 0 << 2 << 40 + 50;
    QTest::newRow("all, three categories") << 1 << 2 << 40 + 2 * 40 + 4 * 50;
}

void TestSettingPages::preferredHeight()
{
    QFETCH(int, mode);
    QFETCH(int, category);
    QFETCH(int, height);

    Menu menu;
    // With no entries and no map yet, the hints are fixed defaults.
    QCOMPARE(menu.sizeHint(), QSize(10, 10));
    QCOMPARE(menu.minimumSizeHint(), QSize(0, 0));
    QMap<int, QString> map = categories();
    menu.SetSettingClassifyDisPlayMode(QRXSettingMenu::SettingClassifyDisPlayMode(mode));
    QCOMPARE(int(menu.GettingClassifyDisPlayMode()), mode);
    menu.InitSystemCategoryMap(map, category);
    // The entries are added after the map, and the hint must still count them.
    fourEntries(menu);
    QCOMPARE(menu.sizeHint().height(), height);
    QCOMPARE(menu.minimumSizeHint().height(), height);

    // Category changes leave the preferred size alone.
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QSize shown = menu.sizeHint();
    menu.SetCurrentSettingClassify(3);
    // The change arrives through the event loop, as categoryThroughPostedPress shows, hence the
    // polling.
    QTRY_COMPARE(menu.GetCurrentSettingClassify(), 3);
    QCOMPARE(menu.sizeHint(), shown);
}

void TestSettingPages::onePressOneTrigger()
{
    Menu menu;
    const QList<QAction*> actions = fourEntries(menu);
    QVERIFY(shownAt(menu, QSize(250, 400)));
    QSignalSpy first(actions.at(0), &QAction::triggered);
    QSignalSpy second(actions.at(1), &QAction::triggered);

    // y 65 falls in the first row (40 to 89); y 115 falls in the second (90 to 139).
    QTest::mousePress(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 65));
    // IsDown holds only between press and release.
    QVERIFY(menu.IsDown());
    QTest::mouseRelease(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 65));
    QVERIFY(!menu.IsDown());
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 115));
    // Nothing yet: each trigger waits for its delay.
    QCOMPARE(first.size() + second.size(), 0);
    // The press action is the row pressed last.
    QCOMPARE(menu.GetPressAction(), actions.at(1));

    // Both queued triggers fire in the end; the first is counted once none is pending.
    QTRY_COMPARE(second.size(), 1);
    QTRY_VERIFY(menu.d()->pendingActions.isEmpty());
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
}

void TestSettingPages::pressOutsideRows()
{
    Menu menu;
    const QList<QAction*> actions = fourEntries(menu);
    QVERIFY(shownAt(menu, QSize(250, 400)));
    QSignalSpy spy(actions.at(0), &QAction::triggered);
    // Title strip and the empty rows below the last entry.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    // The four rows end at 40 + 4 × 50 = 240, so y 300 is empty space.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(100, 300));
    QVERIFY(menu.d()->pendingActions.isEmpty()); // no delayed trigger to come
    QCOMPARE(spy.size(), 0);
    // Neither press records an action.
    QCOMPARE(menu.GetPressAction(), static_cast<QAction*>(nullptr));
}

void TestSettingPages::categoryThroughPostedPress()
{
    Menu menu;
    fourEntries(menu);
    // Negative and zero ids test the name scheme and the lookup: btnClassify-3 and btnClassify0.
    QMap<int, QString> map{ { -3, QStringLiteral("负") }, { 0, QStringLiteral("零") }, { 2, QStringLiteral("二") } };
    QVERIFY(shownAt(menu, QSize(300, 400)));
    menu.InitSystemCategoryMap(map, 0);
    QRXButton* zero = menu.findChild<QRXButton*>("btnClassify0");
    QRXButton* negative = menu.findChild<QRXButton*>("btnClassify-3");
    QVERIFY(zero && negative);
    // The button of the category passed to InitSystemCategoryMap starts checked.
    QVERIFY(zero->isChecked());

    menu.SetCurrentSettingClassify(-3);
    // The press is posted: the change arrives from the event loop.
    QCOMPARE(menu.GetCurrentSettingClassify(), 0);
    QTRY_COMPARE(menu.GetCurrentSettingClassify(), -3);
    QVERIFY(negative->isChecked());
    QVERIFY(!zero->isChecked());

    // Unknown ids and the current one change nothing.
    menu.SetCurrentSettingClassify(7);
    menu.SetCurrentSettingClassify(-3);
    QCoreApplication::processEvents(); // delivers a press either might have posted
    QCOMPARE(menu.GetCurrentSettingClassify(), -3);
    QVERIFY(negative->isChecked());
}

void TestSettingPages::secondCategoryMapReplacesButtons()
{
    Menu menu;
    QVERIFY(shownAt(menu, QSize(300, 400)));
    QMap<int, QString> map = categories();
    menu.InitSystemCategoryMap(map, 1);
    QCOMPARE(menu.categoryButtons().size(), 3);
    QMap<int, QString> other{ { 5, QStringLiteral("五") }, { 6, QStringLiteral("六") } };
    // A second map replaces the buttons; the old ones go away only through the event loop, hence
    // the QTRY below.
    menu.InitSystemCategoryMap(other, 6);
    QTRY_COMPARE(menu.categoryButtons().size(), 2);
    QVERIFY(menu.findChild<QRXButton*>("btnClassify6")->isChecked());
    QVERIFY(!menu.findChild<QRXButton*>("btnClassify1"));
    QCOMPARE(menu.GetCurrentSettingClassify(), 6);
}

void TestSettingPages::pressActionHighlight()
{
    Menu menu;
    const QList<QAction*> actions = fourEntries(menu);
    QVERIFY(shownAt(menu, QSize(250, 400)));
    const QPoint inFirstRow(200, 45);
    // The first row's unpressed colour is the baseline for the highlight.
    const QColor plain = menu.grab().toImage().pixelColor(inFirstRow);

    // nullptr is accepted and clears the press action.
    menu.SetPressAction(nullptr);
    QCOMPARE(menu.GetPressAction(), static_cast<QAction*>(nullptr));

    QSignalSpy spy(actions.at(0), &QAction::triggered);
    menu.SetPressAction(actions.at(0));
    QCOMPARE(spy.size(), 1); // at once, no delay
    QCOMPARE(menu.GetPressAction(), actions.at(0));
    const QColor pressed = menu.grab().toImage().pixelColor(inFirstRow);
    // The highlight raises blue by more than 40.
    QVERIFY(pressed.blue() > plain.blue() + 40);

    // A category without the action shows no highlight.
    QMap<int, QString> map = categories();
    menu.InitSystemCategoryMap(map, 2);
    // In category 2 the first row is Network, not action 0, so the pixel must match the baseline
    // exactly.
    QCOMPARE(menu.grab().toImage().pixelColor(inFirstRow), plain);
}

QTEST_MAIN(TestSettingPages)
#include "tst_settingpages.moc"
