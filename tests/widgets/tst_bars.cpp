/*
 * Tests the module window's title bar and tool bar, checking pixels of grabbed images and the tool
 * bar's private row state. ProbeBar exposes that state: items, where a null entry is a separator,
 * stretchPositions and separatorRects. Layout checks come after AdjustToolBarPosition or after a
 * visibility or split change that the tests show re-laying out the row. The numbers rely on the
 * default 400x63 bar, a 5-pixel left margin, 15 pixels after each widget and a 17-pixel separator
 * slot.
 */
#include "qrxbutton.h"
#include "qrxtitlebar.h"
#include "qrxtoolbar.h"
#include "qrxtoolbar_p.h"

#include <QPainter>
#include <QPointer>
#include <QtTest>

// The title bar and the tool bar of a module window.
class TestBars : public QObject
{
    Q_OBJECT
private slots:
    void titleBarDefaults();
    void titleBarIconAndText_data();
    void titleBarIconAndText();
    void titleBarDisabledIcon();
    void titleBarResizeRebuildsBackground();

    void stretchShare();
    void separators_data();
    void separators();
    void rightAlignment();
    void insertIndex_data();
    void insertIndex();
    void removeUpdatesStretch();
    void removeFromPastTheWidget();
    void defaultRow();
    void visibilityReLaysOut();
    void bottomSplit();
};

namespace {

// Reaches the row's state, which the bar keeps private.
class ProbeBar : public QRXToolBar
{
public:
    explicit ProbeBar(QWidget* parent = nullptr)
        : QRXToolBar(parent)
    {
    }
    // Gives the tests direct read and write access to the row lists through the private object.
    QRXToolBarPrivate* d() { return static_cast<QRXToolBarPrivate*>(QRXBaseObject::d_ptr.data()); }
};

// Returns a widget with no parent; adding it to the bar gives the bar ownership, so a widget the
// bar refuses must be deleted by the test.
QWidget* block(int width, int height = 40)
{
    QWidget* w = new QWidget;
    w->resize(width, height);
    return w;
}

QIcon solidIcon(const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Leftmost column holding a pixel of the colour, -1 when none.
int leftmostColumn(const QImage& image, const QColor& colour)
{
    // Scans column by column, so the first exact match is the leftmost one.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

// Leftmost column of the text: any pixel far brighter than the background.
int leftmostTextColumn(const QImage& image)
{
    // The last two rows are skipped because the split line sits there; a grey level above 160
    // counts as text.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() - 2; ++y)
            if (qGray(image.pixel(x, y)) > 160)
                return x;
    return -1;
}

} // namespace

void TestBars::titleBarDefaults()
{
    QRXTitleBar bar(nullptr);
    QCOMPARE(bar.size(), QSize(400, 32));
    QVERIFY(bar.GetTitleIcon().isNull());
    QVERIFY(bar.GetText().isEmpty());
    QCOMPARE(bar.GetImageTextSpace(), 5);

    // Only the background and the split line.
    const QImage image = bar.grab().toImage();
    const QImage background(QStringLiteral(":/images/title_toolbar_background.png"));
    const QImage split(QStringLiteral(":/images/split.png"));
    QCOMPARE(image.pixelColor(200, 10), background.pixelColor(0, 10));
    // The bottom two rows hold split.png's two rows in order: row 30 its first and row 31 its
    // second.
    QCOMPARE(image.pixelColor(200, 31), split.pixelColor(0, 1));
    QCOMPARE(image.pixelColor(200, 30), split.pixelColor(0, 0));
}

void TestBars::titleBarIconAndText_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<int>("space");
    QTest::newRow("icon") << true << 5;
    QTest::newRow("icon, wide space") << true << 20;
    QTest::newRow("no icon") << false << 5;
    QTest::newRow("no icon, wide space") << false << 30;
}

void TestBars::titleBarIconAndText()
{
    QFETCH(bool, withIcon);
    QFETCH(int, space);
    QRXTitleBar bar(nullptr);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    bar.setPalette(palette);
    const QColor red(255, 0, 0);
    if (withIcon)
        bar.SetTitleIcon(solidIcon(red, 24));
    bar.SetImageTextSpace(space);
    QCOMPARE(bar.GetImageTextSpace(), space);

    // The icon alone first: at the start x, centred (32 - 24) / 2 = 4.
    QImage image = bar.grab().toImage();
    if (withIcon) {
        QCOMPARE(leftmostColumn(image, red), 0);
        QCOMPARE(image.pixelColor(0, 4), red);
        QVERIFY(image.pixelColor(0, 3) != red);
        QCOMPARE(image.pixelColor(23, 27), red);
        QVERIFY(image.pixelColor(23, 28) != red);
    } else {
        QCOMPARE(leftmostColumn(image, red), -1);
    }

    bar.SetText(QStringLiteral("IIII"));
    QCOMPARE(bar.GetText(), QStringLiteral("IIII"));
    image = bar.grab().toImage();
    // Text left edge: icon width (-1 without an icon) + start x + space.
    const int left = (withIcon ? 24 : -1) + 0 + space;
    // Keeps the icon columns out of the scan and ends above the split rows; the icon offset is
    // added back afterwards, and the 4-pixel tolerance allows for glyph side bearing.
    const QImage textOnly = image.copy(withIcon ? 24 : 0, 0, image.width() - (withIcon ? 24 : 0), 30);
    const int first = leftmostTextColumn(textOnly) + (withIcon ? 24 : 0);
    QVERIFY2(first >= left && first <= left + 4, qPrintable(QStringLiteral("text starts at %1").arg(first)));
}

void TestBars::titleBarDisabledIcon()
{
    QRXTitleBar bar(nullptr);
    QIcon icon;
    QPixmap normal(24, 24);
    normal.fill(Qt::red);
    QPixmap disabled(24, 24);
    disabled.fill(Qt::green);
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    bar.SetTitleIcon(icon);
    // The enabled bar draws the Normal pixmap; once disabled it draws the Disabled one.
    QCOMPARE(bar.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    bar.setEnabled(false);
    QCOMPARE(bar.grab().toImage().pixelColor(10, 10), QColor(Qt::green));
}

void TestBars::titleBarResizeRebuildsBackground()
{
    QRXTitleBar bar(nullptr);
    bar.resize(700, 50);
    const QImage image = bar.grab().toImage();
    const QImage background(QStringLiteral(":/images/title_toolbar_background.png"));
    QCOMPARE(image.size(), QSize(700, 50));
    // Row 40 must come from the background image, so the background is rebuilt for the new
    // 50-pixel height.
    QCOMPARE(image.pixelColor(650, 40), background.pixelColor(0, 40));
}

void TestBars::stretchShare()
{
    ProbeBar bar;
    QCOMPARE(bar.size(), QSize(400, 63));
    QWidget* a = block(50);
    QWidget* b = block(50);
    bar.AddWidgetToToolBar(a);
    bar.AddStretch();
    bar.AddWidgetToToolBar(b);
    bar.AdjustToolBarPosition();
    // The stretch is recorded by the index of the item before it, here a at 0.
    QCOMPARE(bar.d()->stretchPositions, QList<int>() << 0);
    QCOMPARE(a->x(), 5);
    // Content is 5 + (50 + 15) * 2 = 135, so the single stretch takes the remaining 265 of the 400
    // pixels.
    QCOMPARE(b->x(), 5 + 50 + 15 + 265);
    // Centred above the 2-pixel split line: (63 - 40 - 2) / 2.
    QCOMPARE(a->y(), 10);
    QVERIFY(bar.d()->separatorRects.isEmpty());
}

void TestBars::separators_data()
{
    // The row: w = visible 40-pixel widget, h = hidden widget, | = separator,
    // s after an item = stretch after it. Expected: separator x positions.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QList<int>>("expected");
    // w at 5, | at 60, w at 77, | at 132.
    QTest::newRow("two in a row collapse") << "w||w|" << (QList<int>() << 60 << 132);
    QTest::newRow("leading separator") << "|w|" << (QList<int>() << 60);
    // Separators around a hidden widget collapse to one, the same as adjacent ones.
    QTest::newRow("hidden between") << "w|h|w|" << (QList<int>() << 60 << 132);
    QTest::newRow("only hidden before") << "h|w|" << (QList<int>() << 60);
    QTest::newRow("trailing drawn") << "w|" << (QList<int>() << 60);
    // Content 5 + 17 + 55 + 17 = 94: the stretch share is 306.
    QTest::newRow("leading at a stretch") << "|sw|" << (QList<int>() << 5 << 5 + 17 + 306 + 55);
}

void TestBars::separators()
{
    QFETCH(QString, row);
    QFETCH(QList<int>, expected);
    ProbeBar bar;
    for (QChar c : row) {
        if (c == QLatin1Char('w')) {
            bar.AddWidgetToToolBar(block(40));
        } else if (c == QLatin1Char('h')) {
            QWidget* w = block(40);
            w->hide();
            bar.AddWidgetToToolBar(w);
            QVERIFY(w->isHidden());
        } else if (c == QLatin1Char('|')) {
            bar.AddSeparateToToolBar();
        } else {
            bar.AddStretch();
        }
    }
    bar.AdjustToolBarPosition();
    QList<int> xs;
    for (const QRect& r : bar.d()->separatorRects) {
        xs.append(r.x());
        // 43 pixels high, centred above the split line: (63 - 43 - 2) / 2.
        QCOMPARE(r.size(), QSize(2, 43));
        QCOMPARE(r.y(), 9);
    }
    QCOMPARE(xs, expected);
}

void TestBars::rightAlignment()
{
    ProbeBar bar;
    QWidget* a = block(40);
    QWidget* b = block(60);
    bar.AddWidgetToToolBar(a);
    bar.AddSeparateToToolBar();
    bar.AddWidgetToToolBar(b);
    bar.AdjustToolBarPosition();
    // With no stretch, the last visible widget is pushed to the right edge: 400 - 60 = 340.
    QCOMPARE(b->x(), 400 - 60);
    // The separator before it moves along: one widget space left of it.
    QCOMPARE(bar.d()->separatorRects.size(), 1);
    QCOMPARE(bar.d()->separatorRects.first().x(), 400 - 60 - 15);

    // Without a separator item one is drawn all the same.
    ProbeBar plain;
    QWidget* c = block(40);
    QWidget* e = block(30);
    plain.AddWidgetToToolBar(c);
    plain.AddWidgetToToolBar(e);
    plain.AdjustToolBarPosition();
    QCOMPARE(e->x(), 370);
    QCOMPARE(plain.d()->separatorRects.size(), 1);
    // The right-aligned widget gets a separator 15 pixels to its left even with no separator item:
    // 370 - 15 = 355.
    QCOMPARE(plain.d()->separatorRects.first().x(), 355);

    // A hidden last widget is not aligned.
    e->hide();
    plain.AdjustToolBarPosition();
    // With e hidden, c is the last visible widget and no aligned separator is drawn.
    QVERIFY(plain.d()->separatorRects.isEmpty());
}

void TestBars::insertIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QList<int>>("stretches");
    // Inserting at or before a stretch's item index moves that stretch up by one.
    QTest::newRow("front") << 0 << true << (QList<int>() << 1 << 2);
    QTest::newRow("middle") << 1 << true << (QList<int>() << 0 << 2);
    // Index 2 is past the two existing items and, like -1, is refused: the widget is not
    // reparented and the stretches stay.
    QTest::newRow("at the stretch") << 2 << false << (QList<int>() << 0 << 1);
    QTest::newRow("negative") << -1 << false << (QList<int>() << 0 << 1);
}

void TestBars::insertIndex()
{
    QFETCH(int, index);
    QFETCH(bool, inserted);
    QFETCH(QList<int>, stretches);
    ProbeBar bar;
    bar.AddWidgetToToolBar(block(40));
    bar.AddStretch();
    bar.AddWidgetToToolBar(block(40));
    bar.AddStretch();
    QPointer<QWidget> w = block(20);
    bar.InsertWidgetToToolBar(index, w);
    QCOMPARE(bar.GetWidgetIndexOfToolBar(w), inserted ? index : -1);
    QCOMPARE(bar.d()->stretchPositions, stretches);
    QCOMPARE(w->parentWidget() == &bar, inserted);
    if (!inserted)
        delete w;
    else
        QVERIFY(!w->isHidden());
    // Present already: nothing.
    if (inserted) {
        // Inserting a widget already in the row leaves exactly one entry for it.
        bar.InsertWidgetToToolBar(0, w);
        QCOMPARE(bar.d()->items.count(w.data()), 1);
    }
}

void TestBars::removeUpdatesStretch()
{
    ProbeBar bar;
    QList<QPointer<QWidget>> widgets;
    for (int i = 0; i < 6; ++i) {
        widgets.append(block(10));
        bar.AddWidgetToToolBar(widgets.last());
    }
    bar.d()->stretchPositions = QList<int>() << 0 << 2 << 5;
    bar.RemoveWidgetToToolBar(widgets.at(2));
    // Stretch positions after the removed index 2 drop by one; 0 stays, 2 becomes 1 and 5 becomes
    // 4.
    QCOMPARE(bar.d()->stretchPositions, QList<int>() << 0 << 1 << 4);
    // The removed widget is deleted, which the QPointer turning null shows.
    QVERIFY(widgets.at(2).isNull());
    QCOMPARE(bar.d()->items.size(), 5);
    // Not in the row: nothing.
    QWidget stranger;
    bar.RemoveWidgetToToolBar(&stranger);
    QCOMPARE(bar.d()->items.size(), 5);
}

void TestBars::removeFromPastTheWidget()
{
    ProbeBar bar;
    QPointer<QWidget> a = block(10);
    QPointer<QWidget> b = block(10);
    bar.AddWidgetToToolBar(a);
    bar.AddWidgetToToolBar(b);
    // The search starts at the given index, so a at 0 is not found from 1; a negative start
    // searches from the beginning.
    QCOMPARE(bar.GetWidgetIndexOfToolBar(a, 1), -1);
    QCOMPARE(bar.GetWidgetIndexOfToolBar(b, -1), 1);
    // Removal uses the same start index, so a is neither removed nor deleted.
    bar.RemoveWidgetToToolBar(a, 1);
    QVERIFY(!a.isNull());
    QCOMPARE(bar.GetWidgetIndexOfToolBar(a), 0);
    bar.AdjustToolBarPosition(); // no dangling entry to touch
    // A negative start finds a again, and this time it is removed and deleted.
    bar.RemoveWidgetToToolBar(a, -2);
    QVERIFY(a.isNull());
    QCOMPARE(bar.d()->items.size(), 1);
}

void TestBars::defaultRow()
{
    QWidget window;
    window.resize(1024, 700);
    ProbeBar bar(&window);
    bar.resize(1024, 63);
    bar.CreateDefaultWidgets();
    QStringList names;
    QStringList hidden;
    for (QWidget* w : bar.d()->items) {
        // Null entries are separators and are listed as "|".
        names.append(w ? w->objectName() : QStringLiteral("|"));
        if (w && w->isHidden())
            hidden.append(w->objectName());
    }
    QCOMPARE(names, QStringList({ "home", "diagnostic", "webbrowser", "|", "webbrowser_velmo", "webbrowser_velmobbs",
                                  "cc", "|", "controlpanel", "help", "version", "|", "print", "|", "exitprogram",
                                  "|" }));
    QCOMPARE(hidden, QStringList({ "webbrowser_velmobbs", "help", "print" }));
    for (QWidget* w : bar.d()->items)
        if (w)
            QVERIFY(qobject_cast<QRXButton*>(w));
    // Separators after webbrowser, cc, version and exitprogram; the one
    // between the hidden print and exitprogram collapses; nothing is aligned.
    QCOMPARE(bar.d()->separatorRects.size(), 4);
    QWidget* exit = bar.findChild<QWidget*>(QStringLiteral("exitprogram"));
    // The last separator sits 15 pixels past exitprogram's right edge, and exitprogram stays short
    // of the right margin, so it is not right-aligned.
    QCOMPARE(bar.d()->separatorRects.last().x(), exit->x() + exit->width() + 15);
    QVERIFY(exit->x() + exit->width() < 1024 - 15);
}

void TestBars::visibilityReLaysOut()
{
    ProbeBar bar;
    bar.resize(1024, 63);
    bar.CreateDefaultWidgets();
    QWidget* help = bar.findChild<QWidget*>(QStringLiteral("help"));
    QWidget* version = bar.findChild<QWidget*>(QStringLiteral("version"));
    const int before = version->x();
    bar.SetUsuallyFunctionVisible(QStringLiteral("help"), true);
    QVERIFY(!help->isHidden());
    // Showing help pushes version right by help's width plus the 15-pixel gap; hiding it moves
    // version back.
    QCOMPARE(version->x(), before + help->width() + 15);
    bar.SetUsuallyFunctionVisible(QStringLiteral("help"), false);
    QVERIFY(help->isHidden());
    QCOMPARE(version->x(), before);
    // An unknown name changes nothing.
    bar.SetUsuallyFunctionVisible(QStringLiteral("nosuch"), true);
    QCOMPARE(version->x(), before);
}

void TestBars::bottomSplit()
{
    ProbeBar bar;
    QWidget* a = block(40);
    bar.AddWidgetToToolBar(a);
    bar.AddStretch();
    bar.AdjustToolBarPosition();
    // (63 - 40 - 2) / 2 gives 10 in integer division; with the split hidden, (63 - 40) / 2 gives
    // 11.
    QCOMPARE(a->y(), 10);
    const QImage split(QStringLiteral(":/images/split.png"));
    // Row 62 is the last row of the bar and holds split.png's second row only while the split is
    // visible.
    QCOMPARE(bar.grab().toImage().pixelColor(300, 62), split.pixelColor(0, 1));

    bar.SetHorizontalBottomSplitVisible(false);
    QCOMPARE(a->y(), 11);
    QVERIFY(bar.grab().toImage().pixelColor(300, 62) != split.pixelColor(0, 1));

    bar.SetHorizontalBottomSplitVisible(true);
    QCOMPARE(a->y(), 10);
    QCOMPARE(bar.grab().toImage().pixelColor(300, 62), split.pixelColor(0, 1));
}

QTEST_MAIN(TestBars)
#include "tst_bars.moc"
