/*
 * Checks QRXPager through its setters and getters, through clicks on its two arrow buttons, and
 * through the text it paints, which the PagerProbe subclass reads from the private object. The
 * current page is counted from 0, while the painted text counts from 1. The text is shown as "page
 * / total" when the count is known, and as the page alone when SetNeedCalculateTotalPages(false)
 * turns counting off. Arrow clicks move the page and emit NextRequest or PreviousRequest with the
 * new page and the total. The arrows' enabled states follow the page, and forcing an arrow on
 * never lets a click pass the first or last page.
 */
#include "qrxbutton.h"
#include "qrxpager.h"
#include "qrxpager_p.h"

#include <QtTest>

// The pager: start state, the page rules of its setters, the arrows'
// requests, the mode without a known page count, and its self-widening.
class TestPager : public QObject
{
    Q_OBJECT
private slots:
    void startState();
    void pageRules_data();
    void pageRules();
    void nextToTheLastPage();
    void previousToTheFirstPage();
    void unknownCount();
    void longTextWidens();
};

namespace {

// Reaches the text the pager paints.
class PagerProbe : public QRXPager
{
public:
    // Reads the private object through the base class's d_ptr; the cast takes the pager's private
    // object to be a QRXPagerPrivate.
    QString text() const { return static_cast<const QRXPagerPrivate*>(QRXBaseObject::d_ptr.data())->PageText(); }
    // The arrows are taken by child order, the first QRXButton as previous and the second as next;
    // value() gives null when one is missing, which startState checks.
    QRXButton* previous() const { return findChildren<QRXButton*>().value(0); }
    QRXButton* next() const { return findChildren<QRXButton*>().value(1); }
};

} // namespace

void TestPager::startState()
{
    PagerProbe pager;
    QCOMPARE(pager.size(), QSize(200, 52));
    // A new pager with no pages is disabled, and so are both arrows.
    QVERIFY(!pager.isEnabled());
    QCOMPARE(pager.text(), QStringLiteral("0 / 0"));
    QVERIFY(pager.previous() && pager.next());
    QVERIFY(!pager.previous()->isEnabled());
    QVERIFY(!pager.next()->isEnabled());
    QCOMPARE(pager.previous()->size(), QSize(48, 43));
    QCOMPARE(pager.font().pixelSize(), 18);

    pager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pager));
    // Positions are only checked once the pager is shown; each arrow keeps 12 pixels from its
    // edge, so next sits at 200 - 12 - 48 = 140.
    QCOMPARE(pager.previous()->pos(), QPoint(12, 4));
    QCOMPARE(pager.next()->pos(), QPoint(200 - 12 - 48, 4));
}

void TestPager::pageRules_data()
{
    // Steps: "T<n>" SetTotalPages, "C<n>" SetCurrentPage.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");

    QTest::newRow("count then first page") << QStringList{ "T5", "C0" } << 0 << 5 << "1 / 5" << true << false << true;
    QTest::newRow("middle page") << QStringList{ "T5", "C2" } << 2 << 5 << "3 / 5" << true << true << true;
    QTest::newRow("last page") << QStringList{ "T5", "C4" } << 4 << 5 << "5 / 5" << true << true << false;
    // A page outside 0 to total - 1 is ignored: C5 with five pages keeps page 1.
    QTest::newRow("page past the count ignored") << QStringList{ "T5", "C1", "C5" } << 1 << 5 << "2 / 5" << true << true << true;
    QTest::newRow("negative page ignored") << QStringList{ "T5", "C3", "C-1" } << 3 << 5 << "4 / 5" << true << true << true;
    QTest::newRow("page without count ignored") << QStringList{ "C2" } << 0 << 0 << "0 / 0" << false << false << false;
    QTest::newRow("single page") << QStringList{ "T1" } << 0 << 1 << "1 / 1" << true << false << false;
    // A count of zero resets the text and the arrows but does not disable a pager that was once
    // enabled, unlike a negative count on a new pager.
    QTest::newRow("zero count keeps the pager enabled") << QStringList{ "T5", "C2", "T0" } << 2 << 0 << "0 / 0" << true << false << false;
    QTest::newRow("negative count on a new pager") << QStringList{ "T-3" } << 0 << 0 << "0 / 0" << false << false << false;
    // Shrinking the count below the current page moves to the new last page: page 8 of 10 becomes
    // page 4 of 5.
    QTest::newRow("shrunk count moves to the last page") << QStringList{ "T10", "C8", "T5" } << 4 << 5 << "5 / 5" << true << true << false;
    QTest::newRow("shrunk to one page") << QStringList{ "T10", "C8", "T1" } << 0 << 1 << "1 / 1" << true << false << false;
    QTest::newRow("grown count") << QStringList{ "T3", "C2", "T6" } << 2 << 6 << "3 / 6" << true << true << true;
}

void TestPager::pageRules()
{
    QFETCH(QStringList, steps);
    PagerProbe pager;
    for (const QString& step : steps) {
        // The number follows the letter and may be negative: "C-1" gives -1.
        const int value = step.mid(1).toInt();
        if (step.startsWith(QLatin1Char('T')))
            pager.SetTotalPages(value);
        else
            pager.SetCurrentPage(value);
    }
    QTEST(pager.GetCurrentPage(), "current");
    QTEST(pager.GetTotalPages(), "total");
    QTEST(pager.text(), "text");
    QTEST(pager.isEnabled(), "enabled");
    QTEST(pager.previous()->isEnabled(), "previous");
    QTEST(pager.next()->isEnabled(), "next");
}

void TestPager::nextToTheLastPage()
{
    PagerProbe pager;
    pager.SetTotalPages(5);
    pager.SetCurrentPage(0);
    QSignalSpy spy(&pager, SIGNAL(NextRequest(int, int)));
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(pager.next(), Qt::LeftButton);
    QCOMPARE(spy.count(), 4);
    for (int i = 0; i < 4; ++i) {
        // Each click reports the page it moved to and the total, so the first click from page 0
        // sends 1 and 5.
        QCOMPARE(spy.at(i).at(0).toInt(), i + 1);
        QCOMPARE(spy.at(i).at(1).toInt(), 5);
    }
    QCOMPARE(pager.text(), QStringLiteral("5 / 5"));
    QVERIFY(!pager.next()->isEnabled());

    // Even with the arrow forced on, the last page is the end.
    pager.SetNextButtonEnabled(true);
    QTest::mouseClick(pager.next(), Qt::LeftButton);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(pager.GetCurrentPage(), 4);
}

void TestPager::previousToTheFirstPage()
{
    PagerProbe pager;
    pager.SetTotalPages(3);
    pager.SetCurrentPage(2);
    QSignalSpy spy(&pager, SIGNAL(PreviousRequest(int, int)));
    QTest::mouseClick(pager.previous(), Qt::LeftButton);
    QTest::mouseClick(pager.previous(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    // From page 2 of 3, the clicks report 1 and then 0, after which only the next arrow stays
    // enabled.
    QCOMPARE(spy.at(0), (QList<QVariant>{ 1, 3 }));
    QCOMPARE(spy.at(1), (QList<QVariant>{ 0, 3 }));
    QVERIFY(!pager.previous()->isEnabled());
    QVERIFY(pager.next()->isEnabled());

    pager.SetPreviousButtonEnabled(true);
    QTest::mouseClick(pager.previous(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(pager.text(), QStringLiteral("1 / 3"));
}

void TestPager::unknownCount()
{
    PagerProbe pager;
    pager.SetNeedCalculateTotalPages(false);
    QVERIFY(!pager.IsNeedCalculateTotalPages());
    pager.SetTotalPages(3);
    // With counting off, SetTotalPages is ignored and the total stays 0.
    QCOMPARE(pager.GetTotalPages(), 0);

    pager.SetCurrentPage(7);
    QCOMPARE(pager.GetCurrentPage(), 7);
    // Only the page counted from 1 is painted, so page 7 shows as 8; the previous arrow is on
    // because the page is above 0.
    QCOMPARE(pager.text(), QStringLiteral("8"));
    QVERIFY(pager.isEnabled());
    QVERIFY(pager.previous()->isEnabled());
    // The next arrow is the owner's to switch.
    QVERIFY(!pager.next()->isEnabled());
    pager.SetNextButtonEnabled(true);

    QSignalSpy spy(&pager, SIGNAL(NextRequest(int, int)));
    QTest::mouseClick(pager.next(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // The request carries the new page and a total of 0, and the next arrow keeps the state its
    // owner gave it.
    QCOMPARE(spy.at(0), (QList<QVariant>{ 8, 0 }));
    QCOMPARE(pager.text(), QStringLiteral("9"));
    QVERIFY(pager.next()->isEnabled());

    pager.SetCurrentPage(-1);
    // A negative page is still ignored in this mode.
    QCOMPARE(pager.GetCurrentPage(), 8);
}

void TestPager::longTextWidens()
{
    PagerProbe pager;
    pager.SetNeedCalculateTotalPages(false);
    pager.SetCurrentPage(5);
    pager.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pager));
    // Each width check follows a grab(), so a painting pass over the current text has happened
    // before the width is read.
    pager.grab();
    QCOMPARE(pager.width(), 200);

    pager.SetCurrentPage(123456788);
    pager.grab();
    const int text = pager.fontMetrics().horizontalAdvance(QStringLiteral("123456789"));
    // The new width fits the text, the two 48-pixel arrows and 12 pixels on each side of each
    // arrow: for a text of 90 pixels, 90 + 24 + 96 + 24 = 234.
    QCOMPARE(pager.width(), text + 2 * 12 + 2 * 48 + 2 * 12);
    // The arrows follow the new width.
    QTRY_COMPARE(pager.next()->x(), pager.width() - 12 - 48);

    // Shorter text later does not narrow it again.
    const int wide = pager.width();
    pager.SetCurrentPage(1);
    pager.grab();
    QCOMPARE(pager.width(), wide);
}

QTEST_MAIN(TestPager)
#include "tst_pager.moc"
