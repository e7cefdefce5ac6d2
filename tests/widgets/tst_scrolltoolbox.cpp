/*
 * Checks the paging box: it builds two image-only buttons stacked in one 55-pixel column, clicks
 * on them emit PageUp and PageDown once per click, and MoveToCenter places it inside a given
 * rectangle.
 */
#include "qrxbutton.h"
#include "qrxscrolltoolbox.h"

#include <QtTest>

// The paging box: its two buttons, their signals and where it centres itself.
class TestScrollToolBox : public QObject
{
    Q_OBJECT
private slots:
    void buttons();
    void moveToCenter_data();
    void moveToCenter();
};

void TestScrollToolBox::buttons()
{
    QWidget parent;
    QRXScrollToolBox box(&parent);
    const auto buttons = box.findChildren<QRXButton*>();
    QCOMPARE(buttons.size(), 2);
    // The first child is taken as the up button, and the signal counts below tell the two apart.
    QRXButton* up = buttons.at(0);
    QRXButton* down = buttons.at(1);
    QCOMPARE(up->GetButtonType(), QRXButton::OnlyImage);
    QCOMPARE(up->size(), QSize(55, 40));
    QCOMPARE(up->pos(), QPoint(0, 0));
    // An 8-pixel gap between the buttons.
    QCOMPARE(down->pos(), QPoint(0, 48));
    // Height 88 is the two 40-pixel buttons plus the gap between them.
    QCOMPARE(box.size(), QSize(55, 88));

    QSignalSpy pageUp(&box, SIGNAL(PageUp()));
    QSignalSpy pageDown(&box, SIGNAL(PageDown()));
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(pageUp.count(), 1);
    QCOMPARE(pageDown.count(), 2);
}

void TestScrollToolBox::moveToCenter_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("position");
    // Expected x is the area's left plus (area width − 55) / 2, and y is the area's height − 88 −
    // 8; here 245 / 2 = 122 and 200 − 96 = 104.
    QTest::newRow("own rectangle") << QRect(0, 0, 300, 200) << QPoint(122, 104);
    QTest::newRow("top is not looked at") << QRect(10, 50, 300, 200) << QPoint(132, 104);
    QTest::newRow("odd width truncates") << QRect(0, 0, 100, 120) << QPoint(22, 24);
    // A negative half-difference puts the box left of the area: 20 + (35 − 55) / 2 = 10, and y is
    // 100 − 96 = 4.
    QTest::newRow("narrower area") << QRect(20, 0, 35, 100) << QPoint(10, 4);
}

void TestScrollToolBox::moveToCenter()
{
    QFETCH(QRect, area);
    QWidget parent;
    QRXScrollToolBox box(&parent);
    box.MoveToCenter(area);
    QTEST(box.pos(), "position");
}

QTEST_MAIN(TestScrollToolBox)
#include "tst_scrolltoolbox.moc"
