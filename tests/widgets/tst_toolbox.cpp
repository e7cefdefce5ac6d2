/*
 * Qt Test cases that build a QRXToolBox from plain widgets and checkable QRXButtons, then inspect
 * it through its direct children: two arrow buttons and one container that the items are
 * reparented into. Geometry is checked against fixed numbers: a 400 x 47 strip, 45-wide arrows, a
 * 1-pixel separator before each item and 2-pixel edge lines. Other cases cover scroll clicks, and
 * how the pressed button moves through AddWidget, mouse presses and RestorePressedButtonState.
 * Rendered pixels show where separators and edge lines are painted. Each test makes its own box,
 * and those that send mouse events or need resize events show it and wait for exposure first.
 */
#include "qrxbutton.h"
#include "qrxtoolbox.h"

#include <QPushButton>
#include <QtTest>

// The tool box: layout of fitting and overflowing rows, the scroll steps of
// its arrows, which button is pressed, and where separators are painted.
class TestToolBox : public QObject
{
    Q_OBJECT
private slots:
    void emptyStrip();
    void ignoredAdditions();
    void checkedButtonsOnAdd_data();
    void checkedButtonsOnAdd();
    void fittingRowIsCentred_data();
    void fittingRowIsCentred();
    void scrollSteps_data();
    void scrollSteps();
    void layoutScrollsBackToStart();
    void pressSelection_data();
    void pressSelection();
    void pressOnPressedButtonReachesIt();
    void separatorsBetweenItemsOnly();
    void edgeLinesShrinkTheRow();
    void clearDeletesItems();
    void clickHandlerMayClearTheStrip();
};

namespace {

// The box's direct children as the tests find them: the two arrows and the widget that holds the
// items.
struct Parts
{
    QRXButton* left = nullptr;
    QRXButton* right = nullptr;
    QWidget* container = nullptr;
};

// Takes the first two direct QRXButton children, in child order, as the left and right arrows. The
// container is the last direct child widget that is not a QRXButton. A field stays null when
// nothing matches it.
Parts partsOf(QRXToolBox& box)
{
    Parts parts;
    const auto arrows = box.findChildren<QRXButton*>(QString(), Qt::FindDirectChildrenOnly);
    // With fewer than two arrow buttons both stay null, which emptyStrip's QVERIFY catches.
    if (arrows.size() >= 2) {
        parts.left = arrows.at(0);
        parts.right = arrows.at(1);
    }
    for (QWidget* w : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QRXButton*>(w))
            parts.container = w;
    return parts;
}

// The default height of 30 is the one the centring checks use: (45 - 30) / 2 = 7 from the
// container's top.
QWidget* plainItem(int width, int height = 30)
{
    QWidget* w = new QWidget;
    w->resize(width, height);
    return w;
}

// Checkable so the box can track it as the pressed button; checked sets whether it arrives already
// pressed.
QRXButton* textButton(const QString& text, bool checked = false)
{
    QRXButton* b = new QRXButton;
    b->SetButtonType(QRXButton::OnlyText);
    b->SetText(text);
    b->setCheckable(true);
    b->setChecked(checked);
    return b;
}

// isHidden reports an explicit hide, so arrows can be checked on a box that was never shown, where
// isVisible would be false for every child.
bool shown(QWidget* w)
{
    return !w->isHidden();
}

} // namespace

void TestToolBox::emptyStrip()
{
    QRXToolBox box;
    const Parts p = partsOf(box);
    QVERIFY(p.left && p.right && p.container);
    // The box's size before anything is added.
    QCOMPARE(box.size(), QSize(400, 47));
    // Arrow images 21 x 18 widened by the configured margin on both sides.
    QCOMPARE(p.left->width(), 45);
    QCOMPARE(p.right->width(), 45);

    // A layout pass with no items: the container spans the full width and both arrows hide.
    box.AdjustWidgetsPoint();
    QCOMPARE(p.container->geometry(), QRect(0, 0, 400, 45)); // bottom edge line takes 2
    QVERIFY(!shown(p.left));
    QVERIFY(!shown(p.right));
}

void TestToolBox::ignoredAdditions()
{
    QRXToolBox box;
    QWidget* item = plainItem(100);
    // Adding reparents the item into the container and lays it out at once; its position is kept
    // to compare after the later relayout.
    box.AddWidget(item);
    const QPoint placed = item->pos();
    QCOMPARE(item->parentWidget(), partsOf(box).container);

    // Neither null nor a second addition lays out again.
    item->move(3, 3);
    box.AddWidget(nullptr);
    box.AddWidget(item);
    QCOMPARE(item->pos(), QPoint(3, 3));
    // Only an explicit relayout moves the item, and it returns to where the first addition placed
    // it.
    box.AdjustWidgetsPoint();
    QCOMPARE(item->pos(), placed);
}

void TestToolBox::checkedButtonsOnAdd_data()
{
    // Each row gives the second button's check state at AddWidget, whether the first stays
    // checked, and which button RestorePressedButtonState then unchecks.
    QTest::addColumn<bool>("secondChecked");
    QTest::addColumn<bool>("firstStaysChecked");
    QTest::addColumn<int>("pressedAfterRestore"); // which button restore unchecks

    QTest::newRow("checked button takes over") << true << false << 2;
    QTest::newRow("unchecked button leaves the pressed one") << false << true << 1;
}

void TestToolBox::checkedButtonsOnAdd()
{
    QFETCH(bool, secondChecked);
    QFETCH(bool, firstStaysChecked);
    QFETCH(int, pressedAfterRestore);

    QRXToolBox box;
    QRXButton* first = textButton("A", true);
    // The check state is set just before AddWidget, because it decides at that point whether the
    // newcomer takes over as the pressed button.
    QRXButton* second = new QRXButton;
    second->setChecked(false);
    box.AddWidget(first);
    second->setCheckable(true);
    second->setChecked(secondChecked);
    box.AddWidget(second);
    QVERIFY(second->isCheckable());
    // A checked newcomer unchecks the button pressed before it; an unchecked newcomer leaves that
    // button alone.
    QCOMPARE(first->isChecked(), firstStaysChecked);

    // Restore unchecks whichever button the box holds as pressed: the second if it took over,
    // otherwise the first.
    box.RestorePressedButtonState();
    QVERIFY(!(pressedAfterRestore == 1 ? first : second)->isChecked());
}

void TestToolBox::fittingRowIsCentred_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("firstSplitX");

    // Each item takes its width plus the one separator pixel before it. Three 100s make a 303-wide
    // row, and (400 - 303) / 2 = 48 truncated.
    QTest::newRow("three narrow items") << QList<int>{ 100, 100, 100 } << 48;
    // Exactly the strip's width: centred at 0, reaching under the arrows.
    QTest::newRow("row as wide as the strip") << QList<int>{ 199, 199 } << 0;
    // A 99-wide row leaves 301, and 301 / 2 truncates to 150.
    QTest::newRow("odd rest truncates") << QList<int>{ 98 } << 150;
}

void TestToolBox::fittingRowIsCentred()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, firstSplitX);

    QRXToolBox box;
    QList<QWidget*> items;
    for (int w : widths) {
        items.append(plainItem(w));
        box.AddWidget(items.last());
    }
    const Parts p = partsOf(box);
    QVERIFY(!shown(p.left));
    QVERIFY(!shown(p.right));
    QCOMPARE(p.container->geometry(), QRect(0, 0, 400, 45));
    // Walks the row: each item sits one pixel past its separator at x and is centred vertically in
    // the 45-high container. The next separator follows directly after the item.
    int x = firstSplitX;
    for (QWidget* item : items) {
        QCOMPARE(item->pos(), QPoint(x + 1, (45 - 30) / 2));
        x += item->width() + 1;
    }
}

void TestToolBox::scrollSteps_data()
{
    QTest::addColumn<QString>("clicks"); // R right arrow, L left arrow
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QString>("leftShown"); // after each click, 1 shown 0 hidden
    QTest::addColumn<QString>("rightShown");

    // Strip 400, arrows 45, step 80, separators 1, three items 200 wide.
    QTest::newRow("to the end") << "RRRRR" << QList<int>{ -35, -115, -195, -275, -275 }
                                << "11111" << "11111";
    // Four right steps of 80 from 45 reach -275, where the row's end (-275 + 603 = 328) lies left
    // of the right arrow at 355. The fifth click does not move it. On the way back, x is 45 again
    // at the eighth click with the left arrow still shown; only the ninth click, with nothing left
    // to scroll, hides it.
    QTest::newRow("to the end and back") << "RRRRLLLLL"
                                         << QList<int>{ -35, -115, -195, -275, -195, -115, -35, 45, 45 }
                                         << "111111110" << "111111111";
    // A left click with nothing to scroll leaves the row at 45 and the left arrow hidden.
    QTest::newRow("left at the start") << "L" << QList<int>{ 45 } << "0" << "1";
}

void TestToolBox::scrollSteps()
{
    QFETCH(QString, clicks);
    QFETCH(QList<int>, xs);
    QFETCH(QString, leftShown);
    QFETCH(QString, rightShown);

    QRXToolBox box;
    for (int i = 0; i < 3; ++i)
        box.AddWidget(plainItem(200));
    const Parts p = partsOf(box);
    // The overflowing row starts just right of the left arrow and is as wide as the row itself: 3
    // × 200 + 3 separators = 603. The left arrow is still hidden at this point.
    QCOMPARE(p.container->geometry(), QRect(45, 0, 603, 45));
    QVERIFY(!shown(p.left));
    QVERIFY(shown(p.right));

    // Each click is checked at once, so xs and both shown-strings line up with clicks one
    // character each.
    for (int i = 0; i < clicks.size(); ++i) {
        (clicks.at(i) == QLatin1Char('R') ? p.right : p.left)->click();
        QCOMPARE(p.container->x(), xs.at(i));
        QCOMPARE(p.container->y(), 0);
        QCOMPARE(shown(p.left), leftShown.at(i) == QLatin1Char('1'));
        QCOMPARE(shown(p.right), rightShown.at(i) == QLatin1Char('1'));
    }
}

void TestToolBox::layoutScrollsBackToStart()
{
    QRXToolBox box;
    for (int i = 0; i < 3; ++i)
        box.AddWidget(plainItem(200));
    // Shown so that resize() sends its resize events at once; a hidden widget defers them.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const Parts p = partsOf(box);
    p.right->click();
    p.right->click();
    // Two right steps of 80 from 45.
    QCOMPARE(p.container->x(), -115);
    box.resize(500, 47);
    // Any resize puts the row back at its start offset behind the left arrow, even though 603
    // still overflows 500.
    QCOMPARE(p.container->x(), 45);
    QVERIFY(!shown(p.left));
    // Wide enough now: the row fits and the arrows go.
    box.resize(700, 47);
    QCOMPARE(p.container->geometry(), QRect(0, 0, 700, 45));
    QVERIFY(!shown(p.right));
}

void TestToolBox::pressSelection_data()
{
    QTest::addColumn<QString>("target"); // where the press lands
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<bool>("firstChecked");
    QTest::addColumn<bool>("secondChecked");
    QTest::addColumn<int>("secondClicks");

    // Only a left press on another QRXButton moves the pressed state there and lets it emit
    // clicked. Left presses elsewhere uncheck the first button without checking anything, and
    // right presses change nothing.
    QTest::newRow("left on another button") << "second" << int(Qt::LeftButton) << false << true << 1;
    QTest::newRow("left on the empty container") << "container" << int(Qt::LeftButton) << false << false << 0;
    QTest::newRow("right on the empty container") << "container" << int(Qt::RightButton) << true << false << 0;
    QTest::newRow("right on another button") << "second" << int(Qt::RightButton) << true << false << 0;
    QTest::newRow("left on a plain push button") << "push" << int(Qt::LeftButton) << false << false << 0;
}

void TestToolBox::pressSelection()
{
    QFETCH(QString, target);
    QFETCH(int, mouseButton);
    QFETCH(bool, firstChecked);
    QFETCH(bool, secondChecked);
    QFETCH(int, secondClicks);

    QRXToolBox box;
    QRXButton* first = textButton("One", true);
    QRXButton* second = textButton("Two");
    QPushButton* push = new QPushButton("Three");
    push->resize(80, 30);
    box.AddWidget(first);
    box.AddWidget(second);
    box.AddWidget(push);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QSignalSpy secondSpy(second, &QAbstractButton::clicked);
    QSignalSpy pushSpy(push, &QAbstractButton::clicked);
    // Items are pressed at their centres, the container at (2, 2) in its own coordinates.
    QWidget* where = target == "second" ? static_cast<QWidget*>(second)
                     : target == "push"  ? static_cast<QWidget*>(push)
                                         : partsOf(box).container;
    const QPoint at = target == "container" ? QPoint(2, 2) : where->rect().center();
    QTest::mousePress(where, Qt::MouseButton(mouseButton), Qt::NoModifier, at);
    QTest::mouseRelease(where, Qt::MouseButton(mouseButton), Qt::NoModifier, at);

    QCOMPARE(first->isChecked(), firstChecked);
    QCOMPARE(second->isChecked(), secondChecked);
    QCOMPARE(secondSpy.count(), secondClicks);
    QCOMPARE(pushSpy.count(), 0); // a non-library button never sees the press
    QVERIFY(!push->isChecked());
}

void TestToolBox::pressOnPressedButtonReachesIt()
{
    QRXToolBox box;
    QRXButton* first = textButton("One", true);
    QRXButton* second = textButton("Two");
    box.AddWidget(first);
    box.AddWidget(second);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QTest::mouseClick(first, Qt::LeftButton);
    QVERIFY(!first->isChecked()); // checkable: the click itself unchecks it
    // It is still the pressed button: another press does not touch it.
    first->setChecked(true);
    QTest::mouseClick(second, Qt::LeftButton);
    // The box still holds the first button as pressed, so pressing the second unchecks it again
    // after setChecked(true).
    QVERIFY(!first->isChecked());
    QVERIFY(second->isChecked());
}

void TestToolBox::separatorsBetweenItemsOnly()
{
    QRXToolBox box;
    for (int i = 0; i < 3; ++i)
        box.AddWidget(plainItem(100));
    // Rendered without being shown into a transparent image, so any pixel left at alpha 0 was
    // painted by nothing.
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // Separators at 48, 149, 250; the first one is never painted.
    const int y = 1 + 21;
    QCOMPARE(qAlpha(image.pixel(48, y)), 0);
    QCOMPARE(qAlpha(image.pixel(149, y)), 255);
    QCOMPARE(qAlpha(image.pixel(250, y)), 255);
    // Column 150 is the second item's first column; a plain QWidget item paints nothing there.
    QCOMPARE(qAlpha(image.pixel(150, y)), 0);
    // The bottom edge line.
    QCOMPARE(qAlpha(image.pixel(10, 46)), 255);
    // Row 0 stays empty because the top edge line is off by default.
    QCOMPARE(qAlpha(image.pixel(10, 0)), 0);
}

void TestToolBox::edgeLinesShrinkTheRow()
{
    QRXToolBox box;
    for (int i = 0; i < 3; ++i)
        box.AddWidget(plainItem(100));
    box.SetTopSplitImageVisible(true);
    const Parts p = partsOf(box);
    // With both edge lines on, each 2 pixels high, the container covers rows 2 to 44 and the
    // arrows follow the same band.
    QCOMPARE(p.container->geometry(), QRect(0, 2, 400, 43));
    QCOMPARE(p.left->geometry().top(), 2);
    QCOMPARE(p.left->height(), 43);

    // Separators no longer fit inside the container: none is painted.
    QImage image(box.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(qAlpha(image.pixel(149, 22)), 0);
    QCOMPARE(qAlpha(image.pixel(10, 0)), 255); // top edge line

    box.SetBottomSplitImageVisible(false);
    box.SetTopSplitImageVisible(false);
    // With both lines off, the container takes the strip's full 47-pixel height.
    QCOMPARE(p.container->geometry(), QRect(0, 0, 400, 47));
}

void TestToolBox::clearDeletesItems()
{
    QRXToolBox box;
    // QPointer becomes null when its widget is deleted; this is how the test sees that
    // ClearToolBars deletes the items.
    QPointer<QWidget> a = plainItem(400);
    QPointer<QRXButton> b = textButton("B", true);
    box.AddWidget(a);
    box.AddWidget(b);
    // A 400-wide item plus a button overflows the 400 strip, so the right arrow is shown before
    // clearing.
    QVERIFY(shown(partsOf(box).right));
    box.ClearToolBars();
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    const Parts p = partsOf(box);
    QVERIFY(!shown(p.left));
    QVERIFY(!shown(p.right));
    QCOMPARE(p.container->geometry(), QRect(0, 0, 400, 45));
    box.RestorePressedButtonState(); // the deleted button is forgotten
}

void TestToolBox::clickHandlerMayClearTheStrip()
{
    QRXToolBox box;
    QRXButton* first = textButton("One", true);
    QRXButton* second = textButton("Two");
    box.AddWidget(first);
    box.AddWidget(second);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Only a press is sent below, and the box delivers the click on press. The handler therefore
    // deletes the strip's items, including the button being clicked, while that press is still
    // being handled.
    connect(second, &QAbstractButton::clicked, &box, [&box] { box.ClearToolBars(); });
    QTest::mousePress(second, Qt::LeftButton);
    QVERIFY(box.findChildren<QRXButton*>().size() == 2); // the arrows only
    // Must not reach the pressed button that was deleted inside its own click.
    box.RestorePressedButtonState();
}

QTEST_MAIN(TestToolBox)
#include "tst_toolbox.moc"
