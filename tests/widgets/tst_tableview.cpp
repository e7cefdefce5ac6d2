/*
 * Tests the two read-only tables through prepare, which gives each view a model and a viewport of
 * an exact height. In custom scroll mode the scroll range counts visible rows. The page step is
 * how many rows fit from the top, and GeometriesChanged reports the page count after each
 * updateGeometries. GetPreviousPageStep counts back from the top row and sets the scroll bar to
 * match. Filler rows, bars and frame are checked through the recording style FillerRecorder and
 * pixel colours from offscreen grabs. Wheel events are checked to leave the scroll value at 0.
 */
#include "qrxtableview.h"
#include "qrxtableviewforsetting.h"
#include "tableviewfixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

// The two read-only tables: rows that fit and the page count of custom
// scroll mode, filler rows, the painted bars and frame, and the dead wheel.
class TestTableView : public QObject
{
    Q_OBJECT
private slots:
    void setUp();
    void customScroll_data();
    void customScroll();
    void perPixelModeIgnoresTheFlag();
    void previousPageStep_data();
    void previousPageStep();
    void fillerRows_data();
    void fillerRows();
    void barsAndFrame_data();
    void barsAndFrame();
    void noPaintingWithoutModel();
    void wheelScrollsNothing();
    void settingTableFillerRowsAndBars_data();
    void settingTableFillerRowsAndBars();
};

namespace {

QList<int> same(int count, int height)
{
    return QVector<int>(count, height).toList();
}

// A view whose viewport is exactly the given height, rows of the given sizes.
void prepare(QTableView& view, QStandardItemModel* model, const QList<int>& heights, int viewportHeight)
{
    view.setModel(model);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.horizontalHeader()->hide();
    // Heights below the header's minimum section size would be raised, so the minimum is lowered
    // to 1 to keep the traced heights exact.
    view.verticalHeader()->setMinimumSectionSize(1);
    for (int r = 0; r < heights.size(); ++r)
        view.setRowHeight(r, heights.at(r));
    // With both scroll bars off, the horizontal header hidden and no frame, the viewport is
    // exactly viewportHeight high; the 300 width is not measured.
    view.resize(300, viewportHeight);
}

} // namespace

void TestTableView::setUp()
{
    QRXTableView view;
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
    QCOMPARE(view.frameStyle(), 0);
    QVERIFY(!view.showGrid());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!view.horizontalHeader()->stretchLastSection());
    QVERIFY(!view.GetIsCustomScrollMode());
    QVERIFY(view.GetItemViewHeight() > 30);
    QVERIFY(view.GetHeaderSectionHeight() > 10);

    // A style change fits the rows to their contents again.
    QStandardItemModel* model = tableModel(2, 1, &view);
    view.setModel(model);
    view.setRowHeight(0, 300);
    view.setStyleSheet(QStringLiteral("QRXTableView::item { padding: 1px; }"));
    QVERIFY(view.rowHeight(0) < 300);
}

void TestTableView::customScroll_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty") << QList<int>{} << QList<int>{} << 1 << 0 << 1;
    // Viewport 100: three rows of 30 fit, so the step is 3 and the maximum 10 - 3 = 7. Pages of 3,
    // 3, 3 and 1 rows make 4.
    QTest::newRow("ten rows of 30") << same(10, 30) << QList<int>{} << 3 << 7 << 4;
    QTest::newRow("rows fill exactly") << QList<int>{ 50, 50, 50, 50 } << QList<int>{} << 2 << 2 << 2;
    QTest::newRow("fewer rows than fit") << QList<int>{ 30, 30 } << QList<int>{} << 2 << 0 << 1;
    QTest::newRow("one row taller than the view") << QList<int>{ 150 } << QList<int>{} << 1 << 0 << 1;
    // Filling pages from the top, a row that does not fit starts a new page. 30 | 150 | 30 makes 3
    // pages, while 150 | 30 + 30 makes 2. The step is 1 because only one row fits from the top,
    // and the maximum is 3 - 1 = 2.
    QTest::newRow("tall row in the middle") << QList<int>{ 30, 150, 30 } << QList<int>{} << 1 << 2 << 3;
    QTest::newRow("tall row first") << QList<int>{ 150, 30, 30 } << QList<int>{} << 1 << 2 << 2;
    // Four of ten rows are hidden, leaving six: step 3, maximum 6 - 3 = 3, and 2 pages.
    QTest::newRow("hidden rows left out") << same(10, 30) << QList<int>{ 1, 2, 3, 4 } << 3 << 3 << 2;
}

void TestTableView::customScroll()
{
    QFETCH(QList<int>, heights);
    QFETCH(QList<int>, hidden);
    QFETCH(int, pageStep);
    QFETCH(int, maximum);
    QFETCH(int, pages);

    QRXTableView view;
    view.SetIsCustomScrollMode(true);
    QSignalSpy spy(&view, &QRXTableView::GeometriesChanged);
    prepare(view, tableModel(heights.size(), 2, &view), heights, 100);
    for (int row : hidden)
        view.setRowHidden(row, true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.viewport()->height(), 100);
    // Showing the view emits at least once. The spy is cleared so that the explicit call below is
    // counted alone.
    QTRY_VERIFY(!spy.isEmpty());
    spy.clear();
    // updateGeometries is a protected slot, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(&view, "updateGeometries");

    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), pages);
    QCOMPARE(view.verticalScrollBar()->pageStep(), pageStep);
    QCOMPARE(view.verticalScrollBar()->singleStep(), 1);
    QCOMPARE(view.verticalScrollBar()->minimum(), 0);
    QCOMPARE(view.verticalScrollBar()->maximum(), maximum);
    // With nothing to scroll, the header must not be left at an offset.
    if (maximum == 0)
        QCOMPARE(view.verticalHeader()->offset(), 0);
}

void TestTableView::perPixelModeIgnoresTheFlag()
{
    QRXTableView view;
    view.SetIsCustomScrollMode(true);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QSignalSpy spy(&view, &QRXTableView::GeometriesChanged);
    prepare(view, tableModel(10, 2, &view), same(10, 30), 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QMetaObject::invokeMethod(&view, "updateGeometries");
    // In per-pixel mode the custom flag is ignored and no page count is emitted.
    QVERIFY(spy.isEmpty());
    // Per pixel: the range counts pixels, not rows.
    QCOMPARE(view.verticalScrollBar()->maximum(), 200);
    QCOMPARE(view.GetPreviousPageStep(), view.verticalScrollBar()->pageStep());
}

void TestTableView::previousPageStep_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("expected");
    QTest::newRow("at the top") << same(10, 30) << 0 << 1;
    QTest::newRow("from row 5") << same(10, 30) << 5 << 3;
    QTest::newRow("from the last page") << same(10, 30) << 7 << 3;
    // Counting back from row 2 and including it: 30 + 60 = 90 fits, and adding row 0 would make
    // 150. The step is 2 and the maximum 6 - 2 = 4.
    QTest::newRow("big rows behind") << QList<int>{ 60, 60, 30, 30, 30, 30 } << 2 << 2;
    // Rows 5 down to 1 make 5 × 20 = 100 and fit exactly, but row 0's 90 would not: step 5,
    // maximum 7 - 5 = 2.
    QTest::newRow("small rows behind") << QList<int>{ 90, 20, 20, 20, 20, 20, 20 } << 5 << 5;
}

void TestTableView::previousPageStep()
{
    QFETCH(QList<int>, heights);
    QFETCH(int, top);
    QFETCH(int, expected);

    QRXTableView view;
    view.SetIsCustomScrollMode(true);
    prepare(view, tableModel(heights.size(), 1, &view), heights, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setSliderPosition(top);
    QCOMPARE(view.verticalScrollBar()->sliderPosition(), top);

    QCOMPARE(view.GetPreviousPageStep(), expected);
    QCOMPARE(view.verticalScrollBar()->pageStep(), expected);
    // After GetPreviousPageStep the scroll bar's page step and maximum follow the returned value.
    QCOMPARE(view.verticalScrollBar()->maximum(), qMax(0, heights.size() - expected));
}

void TestTableView::fillerRows_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("fillers");
    QTest::addColumn<int>("firstTop");
    QTest::addColumn<int>("fillerHeight");
    // 90 of 140 used leaves 50, room for one 30-pixel filler at y 90.
    QTest::newRow("50 free, rows of 30") << QList<int>{ 30, 30, 30 } << 140 << 1 << 90 << 30;
    QTest::newRow("rows fill exactly") << QList<int>{ 50, 50 } << 100 << 0 << 0 << 0;
    QTest::newRow("rows overflow") << QList<int>{ 60, 60 } << 100 << 0 << 0 << 0;
    // 60 of 130 used leaves 70. Fillers take the height of the smallest row, 20, so three fit at y
    // 60, 80 and 100.
    QTest::newRow("smallest row decides") << QList<int>{ 40, 20 } << 130 << 3 << 60 << 20;
    QTest::newRow("empty model") << QList<int>{} << 100 << 0 << 0 << 0;
}

void TestTableView::fillerRows()
{
    QFETCH(QList<int>, heights);
    QFETCH(int, viewportHeight);
    QFETCH(int, fillers);
    QFETCH(int, firstTop);
    QFETCH(int, fillerHeight);

    QRXTableView view;
    FillerRecorder* style = new FillerRecorder;
    style->setParent(&view);
    view.setStyle(style);
    prepare(view, tableModel(heights.size(), 2, &view), heights, viewportHeight);
    view.setColumnWidth(0, 100);
    view.setColumnWidth(1, 150);
    // Grabbing paints the view offscreen without showing it, and that paint is what the style
    // records.
    view.grab();

    // Each filler row gives one item per column, two here, and each item must lie inside a
    // recorded panel.
    QCOMPARE(style->items.size(), fillers * 2);
    for (const QRect& r : qAsConst(style->items))
        QVERIFY(style->panels.contains(r));
    if (fillers > 0) {
        QCOMPARE(style->items.at(0), QRect(0, firstTop, 100, fillerHeight));
        QCOMPARE(style->items.at(1), QRect(100, firstTop, 150, fillerHeight));
        // The last filler starts fillers - 1 rows below the first; in the second row that is 60 +
        // 2 × 20 = 100.
        QCOMPARE(style->items.last().top(), firstTop + (fillers - 1) * fillerHeight);
    }
}

void TestTableView::barsAndFrame_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("one column") << 1;
    QTest::newRow("three columns") << 3;
}

void TestTableView::barsAndFrame()
{
    QFETCH(int, columns);
    QRXTableView view;
    view.setStyleSheet(QStringLiteral("QRXTableView { background: white; }"));
    prepare(view, tableModel(0, columns, &view), {}, 100);
    for (int c = 0; c < columns; ++c)
        view.setColumnWidth(c, 90);
    const QImage image = view.viewport()->grab().toImage();
    const int w = image.width();
    const int h = image.height();

    // The four viewport edges carry the bar colour, so the frame is painted even with no rows.
    QVERIFY(isBarColour(image.pixelColor(0, h / 2)));
    QVERIFY(isBarColour(image.pixelColor(w - 1, h / 2)));
    QVERIFY(isBarColour(image.pixelColor(w / 2, 0)));
    QVERIFY(isBarColour(image.pixelColor(w / 2, h - 1)));
    QCOMPARE(image.pixelColor(w / 2, h / 2), QColor(Qt::white));
    // Column bars fall at x 90 and 180 only where a further column exists, so one column has
    // neither and three have both.
    for (int c = 1; c < 3; ++c)
        QCOMPARE(isBarColour(image.pixelColor(c * 90, h / 2)), c < columns);
}

void TestTableView::noPaintingWithoutModel()
{
    QRXTableView view;
    FillerRecorder* style = new FillerRecorder;
    style->setParent(&view);
    view.setStyle(style);
    view.setStyleSheet(QStringLiteral("QRXTableView { background: white; }"));
    view.resize(200, 100);
    const QImage image = view.viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(0, 50), QColor(Qt::white));
    QCOMPARE(image.pixelColor(100, 0), QColor(Qt::white));
    // Without a model nothing is drawn, neither the frame, bars nor filler items.
    QVERIFY(style->items.isEmpty());
}

void TestTableView::wheelScrollsNothing()
{
    QWidget parent;
    QRXTableView* view = new QRXTableView(&parent);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    prepare(*view, tableModel(20, 1, view), same(20, 30), 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Twenty rows of 30 per pixel give a maximum of 500, so a working wheel would have room to
    // move.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);

    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(0, -120),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->verticalScrollBar()->value(), 0);
}

void TestTableView::settingTableFillerRowsAndBars_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fillers");
    // 55 of 130 used leaves 75, matched by three 25-pixel fillers per column.
    QTest::newRow("unequal rows, remainder unpainted") << QList<int>{ 30, 25 } << 2 << 3;
    QTest::newRow("more rows than fit") << QList<int>{ 60, 60 } << 2 << 0;
    QTest::newRow("empty model") << QList<int>{} << 3 << 0;
    // 50 of 130 used leaves 80, room for one 50-pixel filler; the last 30 pixels get no row.
    QTest::newRow("single column") << QList<int>{ 50 } << 1 << 1;
}

void TestTableView::settingTableFillerRowsAndBars()
{
    QFETCH(QList<int>, heights);
    QFETCH(int, columns);
    QFETCH(int, fillers);

    QRXTableViewForSetting view;
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
    QVERIFY(view.horizontalHeader()->isHidden());
    QVERIFY(view.verticalHeader()->isHidden());
    QVERIFY(view.GetItemViewHeight() > 30);

    FillerRecorder* style = new FillerRecorder;
    style->setParent(&view);
    view.setStyle(style);
    view.setStyleSheet(QStringLiteral("QRXTableViewForSetting { background: white; }"));
    prepare(view, tableModel(heights.size(), columns, &view), heights, 130);
    for (int c = 0; c < columns; ++c)
        view.setColumnWidth(c, 90);
    const QImage image = view.viewport()->grab().toImage();

    // The count is fillers times columns because each filler row gives one item per column.
    QCOMPARE(style->items.size(), fillers * columns);
    // No frame: only the bars between columns, over the full height.
    QVERIFY(!isBarColour(image.pixelColor(0, 128)));
    for (int c = 1; c < 3; ++c)
        QCOMPARE(isBarColour(image.pixelColor(c * 90, 128)), c < columns);
    QVERIFY(!isBarColour(image.pixelColor(45, 128)));

    QWidget parent;
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event is sent unaccepted, and the scroll value must still stay at 0.
    wheel.setAccepted(false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
