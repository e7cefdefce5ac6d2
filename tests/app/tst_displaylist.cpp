/*
 * Tests DisplayList, a modal list of text rows. It covers the layout with and without paging
 * buttons, scrolling seven rows per click, the value exec() returns for each way of closing,
 * pre-selection by text, and how the width follows the widest row. Widgets are found by object
 * name. Each case that calls exec() first sets up a ModalBoxWatcher, which acts on the dialog
 * while exec() blocks.
 */
#include "displaylist.h"
#include "qrxlistview.h"
#include "qrxpushbutton.h"
#include "tavroresources.h"

#include "modalboxwatcher.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QtTest>

namespace {

// Makes n distinct row texts: a fixed prefix plus the index padded to four digits, so index 7 ends
// in 0007.
QStringList texts(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("98659000%1").arg(i, 4, 10, QLatin1Char('0'));
    return list;
}

// Both helpers find widgets by the object names DisplayList gives them, so renaming a widget
// breaks these lookups.
QRXListView* listOf(DisplayList& d) { return d.findChild<QRXListView*>(QStringLiteral("displaylist_list")); }
QRXPushButton* button(DisplayList& d, const char* name) { return d.findChild<QRXPushButton*>(QLatin1String(name)); }

// Clicks the given row of the pick list once it runs.
std::function<void(QDialog*)> clickRow(int row)
{
    // row is captured by value because the lambda runs later, inside exec().
    return [row](QDialog* dialog) {
        QRXListView* view = dialog->findChild<QRXListView*>(QStringLiteral("displaylist_list"));
        // Clicks the centre of the row in viewport coordinates, where a user would click.
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    };
}

} // namespace

class TestDisplayList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initTavroResources(); }
    void layout_data();
    void layout();
    void paging();
    void results_data();
    void results();
    void selectItem();
    void widths();
};

void TestDisplayList::layout_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("paged");
    QTest::newRow("one") << 1 << false;
    // Up to ten rows are shown at once with no up or down button. From eleven rows on, eight rows
    // are shown between the two buttons.
    QTest::newRow("ten: every row, no paging") << 10 << false;
    QTest::newRow("eleven: paged, eight rows") << 11 << true;
}

void TestDisplayList::layout()
{
    QFETCH(int, count);
    QFETCH(bool, paged);
    DisplayList d(nullptr);
    for (const QString& t : texts(count))
        d.addItem(t);
    QRXListView* list = listOf(d);
    // Heights below are counted in this row height; the list is two pixels taller than its rows.
    const int h = list->sizeHintForRow(0); // the rows' own height
    QRXPushButton* up = button(d, "displaylist_up");
    QRXPushButton* down = button(d, "displaylist_down");
    QRXPushButton* close = button(d, "displaylist_close");

    QVERIFY(!list->isHidden());
    QVERIFY(!close->isHidden());
    QCOMPARE(up->isHidden(), !paged);
    QCOMPARE(down->isHidden(), !paged);
    if (!paged) {
        // Unpaged, the list sits on top with a 40-pixel close button under it. For example, with h
        // = 30 and ten rows the list is 302 high and the dialog 342.
        QCOMPARE(list->geometry(), QRect(0, 0, d.currentWidth(), count * h + 2));
        QCOMPARE(close->geometry(), QRect(0, count * h + 2, d.currentWidth(), 40));
        QCOMPARE(d.size(), QSize(d.currentWidth(), count * h + 2 + 40));
    } else {
        // Paged, the up button, eight rows, the down button and the close button stack, making
        // three 40-pixel buttons in all.
        QCOMPARE(up->geometry(), QRect(0, 0, d.currentWidth(), 40));
        QCOMPARE(list->geometry(), QRect(0, 40, d.currentWidth(), 8 * h + 2));
        QCOMPARE(down->geometry().top(), 40 + 8 * h + 2);
        QCOMPARE(close->geometry().top(), 40 + 8 * h + 2 + 40);
        QCOMPARE(d.height(), 3 * 40 + 8 * h + 2);
        QVERIFY(d.width() >= up->width());
    }
    QCOMPARE(list->model()->rowCount(), count);
    QCOMPARE(list->model()->index(count - 1, 0).data().toString(), texts(count).last());
}

void TestDisplayList::paging()
{
    DisplayList d(nullptr);
    for (const QString& t : texts(30))
        d.addItem(t);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QScrollBar* bar = listOf(d)->verticalScrollBar();
    // The maximum is 30 rows minus the eight visible, so the scroll value counts rows.
    QCOMPARE(bar->maximum(), 30 - 8); // eight rows at a time
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(button(d, "displaylist_down"), Qt::LeftButton);
    // Each click moves seven rows, one fewer than a page, so one row of the previous page stays in
    // view.
    QCOMPARE(bar->value(), 7);
    QTest::mouseClick(button(d, "displaylist_down"), Qt::LeftButton);
    QCOMPARE(bar->value(), 14);
    QTest::mouseClick(button(d, "displaylist_up"), Qt::LeftButton);
    QCOMPARE(bar->value(), 7);
    QTest::mouseClick(button(d, "displaylist_up"), Qt::LeftButton);
    QTest::mouseClick(button(d, "displaylist_up"), Qt::LeftButton);
    // The first click takes 7 to 0, and the second stays at 0.
    QCOMPARE(bar->value(), 0); // kept within the range
    d.hide();
}

void TestDisplayList::results_data()
{
    QTest::addColumn<int>("how"); // 0..n click row, -1 close button, -2 Escape, -3 hidden from outside
    QTest::addColumn<int>("expected");
    QTest::newRow("first row") << 0 << 0;
    QTest::newRow("third row") << 2 << 2;
    QTest::newRow("close button") << -1 << -1;
    // Escape and hiding from outside both return -1, the same as the close button.
    QTest::newRow("escape chooses nothing") << -2 << -1;
    QTest::newRow("hidden from outside") << -3 << -1;
}

void TestDisplayList::results()
{
    QFETCH(int, how);
    QFETCH(int, expected);
    DisplayList d(nullptr);
    for (const QString& t : texts(3))
        d.addItem(t);
    ModalBoxWatcher watcher;
    if (how >= 0)
        watcher.answerDialog(clickRow(how));
    else if (how == -1)
        watcher.clickButton(QStringLiteral("displaylist_close"));
    else if (how == -2)
        watcher.answerDialog([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    else
        watcher.answerDialog([](QDialog* dialog) { dialog->hide(); });
    QCOMPARE(d.exec(), expected);
    // The dialog is hidden after every way out.
    QVERIFY(!d.isVisible());
}

void TestDisplayList::selectItem()
{
    DisplayList d(nullptr);
    d.selectItem(QStringLiteral("b")); // no model yet
    QCOMPARE(d.selectedRow(), -1);
    d.addItem(QStringLiteral("alpha"));
    d.addItem(QStringLiteral("beta-x"));
    d.addItem(QStringLiteral("gamma-x"));
    // An empty text selects nothing.
    d.selectItem(QString());
    QCOMPARE(d.selectedRow(), -1);
    d.selectItem(QStringLiteral("zeta"));
    QCOMPARE(d.selectedRow(), -1);
    d.selectItem(QStringLiteral("X")); // case-sensitive
    QCOMPARE(d.selectedRow(), -1);
    // Part of a row's text selects it. Of the two rows ending in -x, the earlier one, row 1, is
    // chosen.
    d.selectItem(QStringLiteral("-x"));
    QCOMPARE(d.selectedRow(), 1);

    // A release on the dialog itself ends it with the pre-selected row.
    ModalBoxWatcher watcher;
    watcher.answerDialog([](QDialog* dialog) { QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1)); });
    QCOMPARE(d.exec(), 1);

    // A click on a row wins over the pre-selection.
    DisplayList e(nullptr);
    e.addItem(QStringLiteral("alpha"));
    e.addItem(QStringLiteral("beta"));
    e.selectItem(QStringLiteral("beta"));
    watcher.answerDialog(clickRow(0));
    QCOMPARE(e.exec(), 0);
}

void TestDisplayList::widths()
{
    // The expected widths hold only if DisplayList measures its rows with this same font.
    const QFontMetrics fm(QFont(QStringLiteral("微软雅黑"), 18, 50, false));
    DisplayList d(nullptr);
    d.addItem(QStringLiteral("A1"));
    // A narrow text gives the 200-pixel minimum.
    QCOMPARE(d.currentWidth(), 200);
    QCOMPARE(d.width(), 200);

    QString medium = QStringLiteral("W");
    while (fm.horizontalAdvance(medium) <= 400)
        medium += QLatin1Char('W');
    d.addItem(medium);
    // medium grows one W at a time until it is wider than 400 pixels, and the list then takes
    // exactly its width.
    QCOMPARE(d.currentWidth(), fm.horizontalAdvance(medium));

    QString wide = medium;
    while (fm.horizontalAdvance(wide) <= 1500)
        wide += QLatin1Char('W');
    d.addItem(wide);
    // Past 1500 pixels the width is capped at 1024.
    QCOMPARE(d.currentWidth(), 1024);
    d.addItem(QStringLiteral("short"));
    QCOMPARE(d.currentWidth(), 1024); // never narrows
    QCOMPARE(d.width(), 1024);

    // Clearing restores the minimum width and drops the selection.
    d.clearItems();
    QCOMPARE(d.currentWidth(), 200);
    QCOMPARE(d.selectedRow(), -1);
}

QTEST_MAIN(TestDisplayList)
#include "tst_displaylist.moc"
