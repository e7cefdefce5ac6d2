#include "qrxtablemenu.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

// The pop-up grid menu with the shipped configuration (7 cells a row, rows
// of 50 plus a 2-pixel separator, 1024 wide): its size, the cells (bottom
// row first), Popup's three cases, presses and the pressed highlight.
class TestTableMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuSize_data();
    void menuSize();
    void pressTriggersItsCell_data();
    void pressTriggersItsCell();
    void popup_data();
    void popup();
    void highlightFollowsTheHeldButton();
    void cellsRenderedOncePerPopup();
};

namespace {

QList<QAction*> addActions(QRXTableMenu& menu, int count, bool icons = false)
{
    QList<QAction*> list;
    for (int i = 0; i < count; ++i) {
        QAction* action = new QAction(QStringLiteral("Item %1").arg(i), &menu);
        if (icons)
            action->setIcon(QIcon(QStringLiteral(":/images/plus.png")));
        menu.addAction(action);
        list.append(action);
    }
    return list;
}

// How blue a pixel is: the pressed image lies under the translucent rows.
int blueness(const QImage& image, const QPoint& p)
{
    const QColor c = image.pixelColor(p);
    return c.blue() - c.red();
}

} // namespace

void TestTableMenu::menuSize_data()
{
    QTest::addColumn<int>("actions");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("none") << 0 << QSize(10, 10) << QSize(0, 0);
    QTest::newRow("one") << 1 << QSize(1024, 52) << QSize(1024, 52);
    QTest::newRow("seven") << 7 << QSize(1024, 52) << QSize(1024, 52);
    QTest::newRow("eight") << 8 << QSize(1024, 104) << QSize(1024, 104);
    QTest::newRow("fourteen") << 14 << QSize(1024, 104) << QSize(1024, 104);
    QTest::newRow("fifteen") << 15 << QSize(1024, 156) << QSize(1024, 156);
}

void TestTableMenu::menuSize()
{
    QFETCH(int, actions);
    QFETCH(QSize, hint);
    QFETCH(QSize, minimum);
    QRXTableMenu menu;
    QVERIFY(menu.windowFlags() & Qt::Popup);
    QCOMPARE(menu.sizeHint(), QSize(10, 10));
    QCOMPARE(menu.minimumSizeHint(), QSize(0, 0));
    addActions(menu, actions);
    QCOMPARE(menu.sizeHint(), hint);
    QCOMPARE(menu.minimumSizeHint(), minimum);

    // Removing an action shrinks the menu at once.
    if (actions == 8) {
        menu.removeAction(menu.actions().last());
        QCOMPARE(menu.sizeHint(), QSize(1024, 52));
    }
}

void TestTableMenu::pressTriggersItsCell_data()
{
    QTest::addColumn<int>("actions");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("triggered"); // -1: none
    // Cells are 146 apart and 144 wide; the bottom row holds the first seven.
    QTest::newRow("first cell, one row") << 7 << QPoint(10, 10) << 0;
    QTest::newRow("last cell, one row") << 7 << QPoint(6 * 146 + 143, 51) << 6;
    QTest::newRow("separator gap") << 7 << QPoint(145, 20) << -1;
    QTest::newRow("first cell is at the bottom") << 8 << QPoint(10, 60) << 0;
    QTest::newRow("eighth cell top left") << 8 << QPoint(10, 10) << 7;
    QTest::newRow("empty cell of the top row") << 8 << QPoint(200, 10) << -1;
    QTest::newRow("right of the last column") << 7 << QPoint(1023, 20) << -1;
}

void TestTableMenu::pressTriggersItsCell()
{
    QFETCH(int, actions);
    QFETCH(QPoint, press);
    QFETCH(int, triggered);

    QRXTableMenu menu;
    const QList<QAction*> list = addActions(menu, actions, true);
    QList<QSignalSpy*> spies;
    for (QAction* a : list)
        spies.append(new QSignalSpy(a, &QAction::triggered));
    menu.Popup(QPoint(0, 0), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    QTest::mousePress(&menu, Qt::LeftButton, Qt::NoModifier, press);
    QVERIFY(menu.IsDown());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(spies.at(i)->size(), i == triggered ? 1 : 0);
    QTest::mouseRelease(&menu, Qt::LeftButton, Qt::NoModifier, press);
    QVERIFY(!menu.IsDown());
    // Choosing a cell leaves the menu open; so does a press between cells.
    QVERIFY(menu.isVisible());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(spies.at(i)->size(), i == triggered ? 1 : 0);
    qDeleteAll(spies);
}

void TestTableMenu::popup_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("shown");
    QTest::newRow("own action") << "own" << false;
    QTest::newRow("foreign action") << "foreign" << true;
    QTest::newRow("null action") << "null" << true;
}

void TestTableMenu::popup()
{
    QFETCH(QString, which);
    QFETCH(bool, shown);

    QRXTableMenu menu;
    const QList<QAction*> list = addActions(menu, 3);
    QAction foreign(QStringLiteral("elsewhere"));
    QSignalSpy ownSpy(list.at(1), &QAction::triggered);
    QSignalSpy foreignSpy(&foreign, &QAction::triggered);

    QAction* action = which == "own" ? list.at(1) : which == "foreign" ? &foreign : nullptr;
    menu.Popup(QPoint(30, 40), action);

    QCOMPARE(menu.isVisible(), shown);
    QCOMPARE(ownSpy.size(), which == "own" ? 1 : 0);
    QCOMPARE(foreignSpy.size(), 0);
    if (shown) {
        // The offscreen platform may add its 2-pixel frame margins.
        QVERIFY((menu.pos() - QPoint(30, 40)).manhattanLength() <= 4);
        // The first paint gives the window its full width.
        QTRY_COMPARE(menu.width(), 1024);
        QVERIFY(menu.height() >= 52);
    }
}

void TestTableMenu::highlightFollowsTheHeldButton()
{
    QRXTableMenu menu;
    addActions(menu, 7);
    menu.Popup(QPoint(0, 0), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QWindow* window = menu.windowHandle();
    const QPoint cell0(70, 26);
    const QPoint cell1(146 + 70, 26);
    const QPoint cell2(2 * 146 + 70, 26);

    QImage image = menu.grab().toImage();
    const int plain = blueness(image, cell0);
    QCOMPARE(blueness(image, cell1), plain);

    // Hover alone highlights the cell under the mouse.
    QTest::mouseMove(window, cell2);
    QTRY_VERIFY(menu.underMouse());
    image = menu.grab().toImage();
    QVERIFY(blueness(image, cell2) > plain + 20);
    QCOMPARE(blueness(image, cell0), plain);

    // Held on cell 0 and moved off it: cell 0 keeps the highlight.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, cell0);
    QTRY_VERIFY(menu.IsDown());
    QTest::mouseMove(window, cell1);
    image = menu.grab().toImage();
    QVERIFY(blueness(image, cell0) > plain + 20);

    // After the release the cell under the mouse has it, cell 0 no more.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, cell1);
    QTRY_VERIFY(!menu.IsDown());
    image = menu.grab().toImage();
    QVERIFY(blueness(image, cell1) > plain + 20);
    QCOMPARE(blueness(image, cell0), plain);
}

void TestTableMenu::cellsRenderedOncePerPopup()
{
    QRXTableMenu menu;
    const QList<QAction*> list = addActions(menu, 7);
    menu.Popup(QPoint(0, 0), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    // An action added while shown grows the menu at once but gets its cell
    // only at the next pop-up.
    QAction* late = new QAction(QStringLiteral("late"), &menu);
    menu.addAction(late);
    QCOMPARE(menu.sizeHint(), QSize(1024, 104));
    QSignalSpy lateSpy(late, &QAction::triggered);
    QSignalSpy firstSpy(list.first(), &QAction::triggered);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(lateSpy.size(), 0);
    QCOMPARE(firstSpy.size(), 1);

    menu.hide();
    menu.Popup(QPoint(0, 0), nullptr);
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(lateSpy.size(), 1);
}

QTEST_MAIN(TestTableMenu)
#include "tst_tablemenu.moc"
