/*
 * Tests QRXBottomBar and its copy CTavroBottomBar: defaults, how AdjustBottomBar places buttons
 * added to numbered slots, which AddWidgetToBottomBar calls are refused, what clearing does, the
 * tiled background, and how size, look and slot count come from the rxsetting.xml record. layoutOf
 * builds a bar from a short slot text, adds fixed-size buttons, runs AdjustBottomBar and returns
 * each button's geometry as text for the layout rows to compare. Tests that write a record point
 * SetGlobalConfigPath at a temporary directory and call QRXGlobalConfig::ReloadData. Afterwards
 * they restore the empty path and check that the split number is back to 7, so later tests see the
 * defaults.
 */
#include "ctavrobottombar.h"
#include "ctavrobutton.h"
#include "qrxbottombar.h"
#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"

#include <QTemporaryDir>
#include <QtTest>

// The library's bottom bar and TavroDiag's copy: slots, the right-to-left
// packing of their buttons, and the background.
class TestBottomBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void layout_data();
    void layout();
    void refusedAdds_data();
    void refusedAdds();
    void addShowsAndReparents();
    void clearKeepsChildren();
    void background();
    void slotCountFromDisk_data();
    void slotCountFromDisk();
    void tavroIgnoresConfiguration();
};

namespace {

// "4:80,6:150" -> slot index and button width.
QList<QPair<int, int>> parseSlots(const QString& slotText)
{
    QList<QPair<int, int>> result;
    // Empty parts are skipped, so a trailing comma is harmless; every part needs a colon, because
    // kv.at(1) is read without a check.
    for (const QString& part : slotText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char(':'));
        result.append({ kv.at(0).toInt(), kv.at(1).toInt() });
    }
    return result;
}

template <class Bar, class Button>
QStringList layoutOf(const QString& slotText)
{
    Bar bar(nullptr);
    // At 700 pixels wide with 7 slots, each slot is 700 / 7 = 100 pixels, the unit the expected
    // geometries are built on.
    bar.resize(700, 55);
    bar.show();
    // A one-entry marker list when the window never appears makes the comparison fail visibly,
    // instead of checking a bar that was never laid out.
    if (!QTest::qWaitForWindowExposed(&bar))
        return { QStringLiteral("not exposed") };
    QStringList geometry;
    QList<Button*> buttons;
    for (const auto& slot : parseSlots(slotText)) {
        auto* button = new Button;
        // Fixed policy keeps the width set on the next line, so the bar lays out 80 or 150 as
        // given.
        button->SetResizePolicy(Button::Fixed);
        button->resize(slot.second, 40);
        bar.AddWidgetToBottomBar(slot.first, button);
        buttons.append(button);
    }
    bar.AdjustBottomBar();
    for (Button* b : buttons) {
        const QRect r = b->geometry();
        geometry << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return geometry;
}

} // namespace

void TestBottomBar::initTestCase()
{
    // An empty path leaves the configuration on its built-in values, which defaults() and the
    // layout rows rely on.
    SetGlobalConfigPath(QString());
    QVERIFY(QRXConfig::Instance());
}

void TestBottomBar::defaults()
{
    QRXBottomBar bar(nullptr);
    QCOMPARE(bar.geometry(), QRect(0, 0, 400, 55));
    QCOMPARE(bar.GetBottombarSplitNumber(), 7);
    // Slot width is the integer quotient of bar width by slot count: 400 / 7 = 57.
    QCOMPARE(bar.GetBottombarAreaWidth(), 400 / 7);
    QCOMPARE(bar.GetBottomBarList(), QVector<QRXButton*>(7, nullptr).toList());
    QCOMPARE(bar.palette().color(QPalette::ButtonText), QColor(255, 255, 255));
    QCOMPARE(bar.font().pixelSize(), 18);

    CTavroBottomBar tavro(nullptr);
    QCOMPARE(QString(tavro.metaObject()->className()), QStringLiteral("CTavroBottomBar"));
    // The copy keeps its own 600x55 size and red button text; tavroIgnoresConfiguration checks
    // that a record does not change them.
    QCOMPARE(tavro.geometry(), QRect(0, 0, 600, 55));
    QCOMPARE(tavro.GetBottombarSplitNumber(), 7);
    QCOMPARE(tavro.GetBottombarAreaWidth(), 600 / 7);
    QCOMPARE(tavro.GetBottomBarList().size(), 7);
    QCOMPARE(tavro.palette().color(QPalette::ButtonText), QColor(255, 0, 0, 255));
}

void TestBottomBar::layout_data()
{
    QTest::addColumn<bool>("tavro");
    QTest::addColumn<QString>("slotSpec");
    QTest::addColumn<QStringList>("expected"); // in the order of the slots given

    // Buttons pack against the right edge, ending at x 699, at y 2 and 51 high. Each button takes
    // the next position leftward in slot order, so an empty slot leaves no gap: slot 0 lands where
    // slot 5 would. A button narrower than a slot is widened to 100.
    QTest::newRow("three narrow on the right")
        << false << "4:80,5:80,6:80" << QStringList{ "399,2 100x51", "499,2 100x51", "599,2 100x51" };
    QTest::newRow("empty slots take no room")
        << false << "0:80,6:80" << QStringList{ "499,2 100x51", "599,2 100x51" };
    QTest::newRow("wide last keeps its width") << false << "6:150" << QStringList{ "549,2 150x51" };
    // A button wider than a slot keeps its width, so 150 at slot 6 starts at 549. Only two wide
    // buttons in adjacent slots get 6 pixels between them (549 - 150 - 6 = 393). After a narrow
    // button, or across an empty slot, a wide one abuts directly.
    QTest::newRow("two wide neighbours 6 apart")
        << false << "5:150,6:150" << QStringList{ "393,2 150x51", "549,2 150x51" };
    QTest::newRow("wide after narrow")
        << false << "5:150,6:80" << QStringList{ "449,2 150x51", "599,2 100x51" };
    QTest::newRow("wide, gap, wide")
        << false << "4:150,6:150" << QStringList{ "399,2 150x51", "549,2 150x51" };
    QTest::newRow("exactly a slot wide") << false << "6:100" << QStringList{ "599,2 100x51" };

    QTest::newRow("tavro: three narrow")
        << true << "4:80,5:80,6:80" << QStringList{ "399,2 100x51", "499,2 100x51", "599,2 100x51" };
    // The copy forces every button to one 100-pixel slot, so 150-wide buttons lay out exactly like
    // narrow ones.
    QTest::newRow("tavro: wide ones take one slot")
        << true << "5:150,6:150" << QStringList{ "499,2 100x51", "599,2 100x51" };
}

void TestBottomBar::layout()
{
    QFETCH(bool, tavro);
    QFETCH(QString, slotSpec);
    QFETCH(QStringList, expected);
    const QStringList actual = tavro ? layoutOf<CTavroBottomBar, CTavroButton>(slotSpec)
                                     : layoutOf<QRXBottomBar, QRXButton>(slotSpec);
    QCOMPARE(actual, expected);
}

void TestBottomBar::refusedAdds_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("null");
    QTest::addColumn<bool>("twice");
    QTest::newRow("null button") << 1 << true << false;
    QTest::newRow("index = slot count") << 7 << false << false;
    QTest::newRow("negative index") << -1 << false << false;
    QTest::newRow("already in a slot") << 3 << false << true;
}

void TestBottomBar::refusedAdds()
{
    QFETCH(int, index);
    QFETCH(bool, null);
    QFETCH(bool, twice);
    QRXBottomBar bar(nullptr);
    auto* first = new QRXButton;
    bar.AddWidgetToBottomBar(2, first);
    // Snapshot taken after a valid add at slot 2; every refused call must leave the list, and that
    // button, exactly as it was.
    const QList<QRXButton*> before = bar.GetBottomBarList();
    // The null row passes a null pointer; the twice row re-adds the button already in slot 2 at
    // slot 3; the other rows pass a fresh button with index 7, equal to the slot count, or -1.
    // Valid indices are therefore 0 to 6.
    QRXButton* button = null ? nullptr : (twice ? first : new QRXButton);
    bar.AddWidgetToBottomBar(index, button);
    QCOMPARE(bar.GetBottomBarList(), before);
    // A refused fresh button must not have been reparented, and nothing owns it, so it is deleted
    // here; the already-placed button belongs to the bar.
    if (button && button != first) {
        QVERIFY(button->parent() == nullptr);
        delete button;
    }
}

void TestBottomBar::addShowsAndReparents()
{
    QWidget other;
    auto* button = new QRXButton(&other);
    button->hide();
    QRXBottomBar bar(nullptr);
    // Adding moves a hidden button from another parent onto the bar and shows it.
    bar.AddWidgetToBottomBar(6, button);
    QCOMPARE(button->parent(), &bar);
    QVERIFY(!button->isHidden());
    QCOMPARE(bar.GetBottomBarList().at(6), button);

    // Replacing a slot's button neither hides nor frees the old one.
    auto* second = new QRXButton;
    bar.AddWidgetToBottomBar(6, second);
    QCOMPARE(bar.GetBottomBarList().at(6), second);
    QCOMPARE(button->parent(), &bar);
    QVERIFY(!button->isHidden());

    // The pressed look is the library's pressed gradient.
    second->SetResizePolicy(QRXButton::Fixed);
    second->resize(80, 40);
    second->setDown(true);
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    second->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // An opaque pixel at (40,5) over the transparent fill shows that the pressed state paints a
    // background there.
    QCOMPARE(qAlpha(image.pixel(40, 5)), 255);
}

void TestBottomBar::clearKeepsChildren()
{
    QRXBottomBar bar(nullptr);
    auto* a = new QRXButton;
    auto* b = new QRXButton;
    bar.AddWidgetToBottomBar(0, a);
    bar.AddWidgetToBottomBar(5, b);
    // Clearing sets every slot to null and hides the buttons, but keeps them as children of the
    // bar and keeps the slot count.
    bar.clearButtomToolBars();
    QCOMPARE(bar.GetBottomBarList(), QVector<QRXButton*>(7, nullptr).toList());
    QVERIFY(a->isHidden());
    QVERIFY(b->isHidden());
    QCOMPARE(a->parent(), &bar);
    QCOMPARE(b->parent(), &bar);
    QCOMPARE(bar.GetBottombarSplitNumber(), 7);
}

void TestBottomBar::background()
{
    const QImage tile(QStringLiteral(":/images/bottombar.png"));
    // The tile is one pixel wide and as tall as the bar, so each rendered pixel should equal the
    // tile's pixel in the same row; both bars are sampled at three rows and three columns.
    QCOMPARE(tile.size(), QSize(1, 55));
    QRXBottomBar bar(nullptr);
    CTavroBottomBar tavro(nullptr);
    for (QWidget* w : { static_cast<QWidget*>(&bar), static_cast<QWidget*>(&tavro) }) {
        w->resize(300, 55);
        QImage image(300, 55, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int y : { 0, 20, 54 })
            for (int x : { 0, 150, 299 })
                QCOMPARE(image.pixel(x, y), tile.pixel(0, y));
    }
}

void TestBottomBar::slotCountFromDisk_data()
{
    QTest::addColumn<QString>("splitNumber");
    QTest::addColumn<int>("slotCount");
    // Zero, negative and non-numeric split numbers all give zero slots; the test then expects an
    // area width of 0 rather than a division by zero, and the add at index 0 to be refused.
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-3" << 0;
    QTest::newRow("not a number") << "seven" << 0;
    QTest::newRow("three") << "3" << 3;
}

void TestBottomBar::slotCountFromDisk()
{
    QFETCH(QString, splitNumber);
    QFETCH(int, slotCount);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("rxsetting.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Only splitNumber varies between rows; the name attribute selects the bottom bar entry, and
    // width 300 sets the starting size.
    f.write(QStringLiteral("<r><configurations><c name=\"bottombar\" width=\"300\" height=\"55\" splitNumber=\"%1\"/>"
                           "</configurations></r>").arg(splitNumber).toUtf8());
    f.close();
    SetGlobalConfigPath(dir.path());
    QRXGlobalConfig::ReloadData();
    {
        QRXBottomBar bar(nullptr);
        QCOMPARE(bar.GetBottombarSplitNumber(), slotCount);
        QCOMPARE(bar.GetBottomBarList().size(), slotCount);
        // Area width follows the current bar width: 300 from the record at first, then 600 after
        // the resize; with three slots that is 100, then 200.
        QCOMPARE(bar.GetBottombarAreaWidth(), slotCount ? 300 / slotCount : 0);
        bar.resize(600, 55);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.GetBottombarAreaWidth(), slotCount ? 600 / slotCount : 0);
        auto* button = new QRXButton;
        bar.AddWidgetToBottomBar(0, button);
        bar.AdjustBottomBar();
        // With zero slots even index 0 is refused, so the button stays unparented and is deleted
        // here; otherwise the bar owns it.
        QCOMPARE(button->parent() == &bar, slotCount > 0);
        if (!slotCount)
            delete button;
    }
    // Restores the built-in configuration so the following tests do not inherit this record.
    SetGlobalConfigPath(QString());
    QRXGlobalConfig::ReloadData();
    QCOMPARE(QRXConfig::Instance()->GetBottomBarConfig().splitNumber, 7);
}

// The library's bar takes size, colour, font and slots from the record;
// TavroDiag's copy keeps its own and sets no font at all.
void TestBottomBar::tavroIgnoresConfiguration()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("rxsetting.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<r><configurations><c name=\"bottombar\" width=\"300\" height=\"40\" splitNumber=\"3\">"
            "<font size=\"11\" color=\"10,20,30\"/></c></configurations></r>");
    f.close();
    SetGlobalConfigPath(dir.path());
    QRXGlobalConfig::ReloadData();
    {
        QRXBottomBar bar(nullptr);
        QCOMPARE(bar.geometry(), QRect(0, 0, 300, 40));
        QCOMPARE(bar.GetBottombarSplitNumber(), 3);
        QCOMPARE(bar.GetBottombarAreaWidth(), 100);
        // The font element's color "10,20,30" becomes ButtonText and its size 11 becomes the pixel
        // size; area width is 300 / 3 = 100.
        QCOMPARE(bar.palette().color(QPalette::ButtonText), QColor(10, 20, 30));
        QCOMPARE(bar.font().pixelSize(), 11);

        CTavroBottomBar tavro(nullptr);
        QCOMPARE(tavro.geometry(), QRect(0, 0, 600, 55));
        QCOMPARE(tavro.GetBottombarSplitNumber(), 7);
        QCOMPARE(tavro.GetBottombarAreaWidth(), 600 / 7);
        QCOMPARE(tavro.palette().color(QPalette::ButtonText), QColor(255, 0, 0));
        // The copy's font equals a fresh widget's default font and WA_SetFont is unset, so no font
        // was ever assigned to it.
        QCOMPARE(tavro.font(), QWidget().font());
        QVERIFY(!tavro.testAttribute(Qt::WA_SetFont));
    }
    SetGlobalConfigPath(QString());
    QRXGlobalConfig::ReloadData();
    QCOMPARE(QRXConfig::Instance()->GetBottomBarConfig().splitNumber, 7);
}

QTEST_MAIN(TestBottomBar)
#include "tst_bottombar.moc"
