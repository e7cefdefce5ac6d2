/*
 * Drives QRXSubfieldWidget, which splits its area into a left and a right pane 5 pixels apart,
 * inside a 1000 × 500 window held by Shown. Pane widths come from the configuration on each show
 * unless the program has set one. A QRXMenu child holds move and hide actions whose visibility and
 * texts follow the hidden pane. Each pane shows only the content widget added last. When content
 * is taller than its pane, a paging box appears near the pane's bottom, and its PageUp and
 * PageDown signals shift the content by 100 pixels within the content's range.
 */
#include "qrxmenu.h"
#include "qrxscrolltoolbox.h"
#include "qrxsubfieldwidget.h"

#include <QAction>
#include <QtTest>

// The two-pane widget: widths from the configuration and from the program,
// moves, hiding a pane with its menu texts, and paging a tall content.
class TestSubfield : public QObject
{
    Q_OBJECT
private slots:
    void widthsAfterShow_data();
    void widthsAfterShow();
    void setWidthSurvivesShows();
    void hidePanes_data();
    void hidePanes();
    void contentWidgets();
    void paging_data();
    void paging();
    void shortContentHidesBox();
};

namespace {

// The widget is the window itself; it is sized before show and destroyed with the Shown object.
struct Shown
{
    QRXSubfieldWidget widget;
    explicit Shown(int width = 1000, int height = 500)
    {
        widget.resize(width, height);
        widget.show();
    }
};

// Collects the texts of visible actions in menu order; hidden actions are left out.
QStringList menuTexts(QRXSubfieldWidget& w)
{
    QStringList texts;
    QRXMenu* menu = w.findChild<QRXMenu*>();
    for (QAction* a : menu->actions())
        if (a->isVisible())
            texts << a->text();
    return texts;
}

// The tests rely on this order: 0 moves right, 1 moves left, 2 hides the right pane and 3 the
// left.
QAction* action(QRXSubfieldWidget& w, int index)
{
    return w.findChild<QRXMenu*>()->actions().at(index);
}

// The paging box that sits over a pane (boxes are the widget's children).
QRXScrollToolBox* boxOver(QRXSubfieldWidget& w, QWidget* pane)
{
    // Looks only at direct children that are not hidden and whose centre lies in the pane; panes
    // and boxes share the widget's coordinates.
    for (QRXScrollToolBox* box : w.findChildren<QRXScrollToolBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (!box->isHidden() && pane->geometry().contains(box->geometry().center()))
            return box;
    return nullptr;
}

} // namespace

void TestSubfield::widthsAfterShow_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // The widths always add up with the gap: 300 + 5 + 695 = 1000. A move shifts 25 pixels, and
    // setting one pane to 420 leaves 1000 − 420 − 5 = 575 for the other.
    QTest::newRow("configured") << "" << 300 << 695;
    QTest::newRow("move right") << "MoveRight" << 325 << 670;
    QTest::newRow("move left") << "MoveLeft" << 275 << 720;
    QTest::newRow("left width set") << "SetLeft" << 420 << 575;
    QTest::newRow("right width set") << "SetRight" << 575 << 420;
}

void TestSubfield::widthsAfterShow()
{
    QFETCH(QString, step);
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Waits for the configured layout before taking the step.
    QTRY_COMPARE(w.LeftWidget()->width(), 300);
    if (step == QLatin1String("MoveRight"))
        w.MoveRight();
    else if (step == QLatin1String("MoveLeft"))
        w.MoveLeft();
    else if (step == QLatin1String("SetLeft"))
        w.SetLeftWidgetWidth(420);
    else if (step == QLatin1String("SetRight"))
        w.SetRightWidgetWidth(420);
    QFETCH(int, left);
    QFETCH(int, right);
    QTRY_COMPARE(w.LeftWidget()->width(), left);
    QTRY_COMPARE(w.RightWidget()->width(), right);
    // Counts the pixels between the left pane's last column and the right pane's first.
    QCOMPARE(w.RightWidget()->x() - w.LeftWidget()->geometry().right() - 1, 5);
    QCOMPARE(w.LeftWidget()->objectName(), QStringLiteral("subfield_left_widget"));
    QCOMPARE(w.RightWidget()->objectName(), QStringLiteral("subfield_right_widget"));
}

void TestSubfield::setWidthSurvivesShows()
{
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.MoveRight();
    QTRY_COMPARE(w.LeftWidget()->width(), 325);
    // A move is not a set width: the next show brings the configured widths back.
    w.hide();
    w.show();
    QTRY_COMPARE(w.LeftWidget()->width(), 300);

    w.SetLeftWidgetWidth(200);
    QTRY_COMPARE(w.LeftWidget()->width(), 200);
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents(); // the layout the show asked for
    QCOMPARE(w.LeftWidget()->width(), 200);
    // The set width survives the show: 1000 − 200 − 5 = 795.
    QCOMPARE(w.RightWidget()->width(), 795);
}

void TestSubfield::hidePanes_data()
{
    QTest::addColumn<bool>("right"); // which pane is hidden
    QTest::addColumn<QStringList>("hiddenMenu");
    QTest::newRow("right pane")
        << true << QStringList{ QStringLiteral("右移"), QStringLiteral("左移"), QStringLiteral("显示右边栏") };
    QTest::newRow("left pane")
        << false << QStringList{ QStringLiteral("右移"), QStringLiteral("左移"), QStringLiteral("显示左边栏") };
}

void TestSubfield::hidePanes()
{
    QFETCH(bool, right);
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.LeftWidget()->width(), 300);
    const QStringList full{ QStringLiteral("右移"), QStringLiteral("左移"), QStringLiteral("隐藏右边栏"),
                            QStringLiteral("隐藏左边栏") };
    QCOMPARE(menuTexts(w), full);

    QWidget* hidden = right ? w.RightWidget() : w.LeftWidget();
    QWidget* kept = right ? w.LeftWidget() : w.RightWidget();
    // The menu's own action does the hiding.
    action(w, right ? 2 : 3)->trigger();
    QVERIFY(hidden->isHidden());
    // The kept pane takes the whole width, with no gap.
    QTRY_COMPARE(kept->width(), 1000);
    // The hidden pane's hide action gives way to its show action, and the other hide action
    // disappears.
    QTEST(menuTexts(w), "hiddenMenu");

    // Triggering the same action again shows the pane and brings back the configured widths.
    action(w, right ? 2 : 3)->trigger();
    QVERIFY(!hidden->isHidden());
    QTRY_COMPARE(w.LeftWidget()->width(), 300);
    QTRY_COMPARE(w.RightWidget()->width(), 695);
    QCOMPARE(menuTexts(w), full);
}

void TestSubfield::contentWidgets()
{
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QWidget* first = new QWidget;
    first->resize(50, 100);
    w.AddWidgetToLeft(first);
    // The content is reparented into the pane and shown; below, it fills the pane at 300 × 500
    // whatever its own 50 × 100.
    QCOMPARE(first->parentWidget(), w.LeftWidget());
    QVERIFY(!first->isHidden());
    QCOMPARE(w.LeftWidget()->objectName(), QStringLiteral("subfield_left_widget"));
    QTRY_COMPARE(first->geometry(), QRect(0, 0, 300, 500));

    QWidget* second = new QWidget;
    w.AddWidgetToLeft(second);
    // The earlier content is hidden but stays a child of the pane.
    QVERIFY(first->isHidden());
    QCOMPARE(first->parentWidget(), w.LeftWidget());
    QCOMPARE(second->parentWidget(), w.LeftWidget());
    QVERIFY(!second->isHidden());

    // The content follows its pane's width.
    w.MoveRight();
    // Only the visible content follows the moved pane to 325.
    QTRY_COMPARE(second->width(), 325);
    QVERIFY(first->isHidden());
}

void TestSubfield::paging_data()
{
    QTest::addColumn<bool>("right");
    QTest::newRow("left") << false;
    QTest::newRow("right") << true;
}

void TestSubfield::paging()
{
    QFETCH(bool, right);
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.LeftWidget()->width(), 300);
    QWidget* content = new QWidget;
    content->resize(100, 900);
    QWidget* pane = right ? w.RightWidget() : w.LeftWidget();
    right ? w.AddWidgetToRight(content) : w.AddWidgetToLeft(content);
    // Tall content keeps its 900 height instead of being fitted to the 500 pane, and the actual
    // content size reports it.
    QTRY_COMPARE(content->height(), 900);
    QCOMPARE(right ? w.GetRightActualContentSize().height() : w.GetLeftActualContentSize().height(), 900);

    QRXScrollToolBox* box = boxOver(w, pane);
    QVERIFY2(box, "no paging box over the pane");
    // The box is centred across the pane; for the 300-wide left pane and a 55-wide box, x = 0 +
    // 245 / 2 = 122.
    QCOMPARE(box->x(), pane->x() + (pane->width() - box->width()) / 2);
    QCOMPARE(box->y(), 500 - box->height() - 8);

    QList<int> down;
    for (int i = 0; i < 5; ++i) {
        emit box->PageDown();
        down << content->y();
    }
    // Each page moves 100 pixels. The largest offset is 900 − 500 = 400, so the fifth page stays
    // at −400.
    QCOMPARE(down, (QList<int>{ -100, -200, -300, -400, -400 }));
    QList<int> up;
    for (int i = 0; i < 5; ++i) {
        emit box->PageUp();
        up << content->y();
    }
    // Paging up stops at 0.
    QCOMPARE(up, (QList<int>{ -300, -200, -100, 0, 0 }));

    // A page position survives the content's own events.
    emit box->PageDown();
    // The content's own update and resize must not reset the paging offset.
    content->update();
    content->resize(content->width(), 900);
    QCoreApplication::processEvents();
    QCOMPARE(content->y(), -100);
}

void TestSubfield::shortContentHidesBox()
{
    Shown s;
    QRXSubfieldWidget& w = s.widget;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.LeftWidget()->width(), 300);
    const auto boxes = w.findChildren<QRXScrollToolBox*>(QString(), Qt::FindDirectChildrenOnly);
    // One box per pane, both hidden while no content needs paging.
    QCOMPARE(boxes.size(), 2);
    for (QRXScrollToolBox* box : boxes)
        QVERIFY(box->isHidden());

    QWidget* content = new QWidget;
    content->resize(100, 450);
    w.AddWidgetToLeft(content);
    // Short content is stretched to the pane's 500 height, so no box is needed.
    QTRY_COMPARE(content->height(), 500);
    QVERIFY(!boxOver(w, w.LeftWidget()));

    // The actual content size set here decides the box alone, and at once: 900 shows it, 450 hides
    // it again.
    w.SetLeftActualContentSize(QSize(300, 900));
    QVERIFY(boxOver(w, w.LeftWidget()));
    w.SetLeftActualContentSize(QSize(300, 450));
    QVERIFY(!boxOver(w, w.LeftWidget()));
    for (QRXScrollToolBox* box : boxes)
        QVERIFY(box->isHidden());
}

QTEST_MAIN(TestSubfield)
#include "tst_subfield.moc"
