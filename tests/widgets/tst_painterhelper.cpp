/*
 * Checks QRXPainterHelper's static drawing helpers by their results. Clip paths are probed with
 * QPainterPath::contains; borders and gradients are painted into transparent ARGB images whose
 * pixels are read back; the CTavroPainterHelper copy is compared value for value with
 * QRXPainterHelper. Corner radii are passed as four QSize values and border widths as four ints.
 * In drawBorder, the widths and brushes run top, left, bottom, right, and the tests take radius
 * index 0 as top-left, 1 as top-right and 3 as bottom-right.
 */
#include "ctavropainterhelper.h"
#include "qrxpainterhelper.h"

#include <QPainter>
#include <QtTest>

// Shared drawing rules: clip paths with elliptical corners, border drawing
// with mitred edges, and gradients that stretch over what they fill.
class TestPainterHelper : public QObject
{
    Q_OBJECT
private slots:
    void tavroCopyIsIdentical();
    void borderClipCorners_data();
    void borderClipCorners();
    void labelClip_data();
    void labelClip();
    void drawBorder_data();
    void drawBorder();
    void drawBorderKeepsPainterState();
    void gradientStretches_data();
    void gradientStretches();
};

namespace {

QImage clearImage(int w, int h)
{
    // Untouched pixels keep alpha 0, so any opaque pixel must have been painted by the helper.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QVector<QGradientStop> stops(const QLinearGradient& g)
{
    // Gradients are compared by their stop lists, that is by the position and colour of each stop.
    return g.stops();
}

} // namespace

void TestPainterHelper::tavroCopyIsIdentical()
{
    QCOMPARE(CTavroPainterHelper::MoveBackgroundColor(), QRXPainterHelper::MoveBackgroundColor());
    QCOMPARE(CTavroPainterHelper::ButtonNotFlatBorderColor(), QRXPainterHelper::ButtonNotFlatBorderColor());
    QCOMPARE(CTavroPainterHelper::DialogBorderColor(), QRXPainterHelper::DialogBorderColor());
    QCOMPARE(CTavroPainterHelper::DialogBackgroundColor(), QRXPainterHelper::DialogBackgroundColor());
    // The dialog background is translucent, at alpha 160 of 255.
    QCOMPARE(QRXPainterHelper::DialogBackgroundColor().alpha(), 160);
    QCOMPARE(stops(CTavroPainterHelper::GenerationMoveAndPressedBackgroundColor()),
             stops(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor()));
    QCOMPARE(stops(CTavroPainterHelper::GenerationButtonNotFlatBackgroundColor()),
             stops(QRXPainterHelper::GenerationButtonNotFlatBackgroundColor()));
    const QSize radii[4] = { { 8, 8 }, { 8, 8 }, { 4, 4 }, { 4, 4 } };
    int borders[4] = { 2, 2, 2, 2 };
    // The same rectangle, radii and widths must give equal paths from both helpers.
    QCOMPARE(CTavroPainterHelper::BorderClip(QRect(0, 0, 50, 30), radii, borders),
             QRXPainterHelper::BorderClip(QRect(0, 0, 50, 30), radii, borders));
}

void TestPainterHelper::borderClipCorners_data()
{
    QTest::addColumn<QSize>("topLeft");
    QTest::addColumn<QSize>("topRight");
    QTest::addColumn<QPointF>("probe");
    QTest::addColumn<bool>("inside");
    // A 10 by 10 radius curves the top-left corner past the point (1, 1), which then falls outside
    // the path.
    QTest::newRow("rounded top-left cuts its corner") << QSize(10, 10) << QSize(10, 10) << QPointF(1, 1) << false;
    QTest::newRow("square corner without radius") << QSize(0, 0) << QSize(0, 0) << QPointF(1, 1) << true;
    // The two top radii together, 60 + 50 = 110, exceed the 100-pixel width, so both are dropped
    // and the top corners stay square on either side.
    QTest::newRow("widths over the width: both dropped") << QSize(60, 10) << QSize(50, 10) << QPointF(1, 1) << true;
    QTest::newRow("dropped on the right too") << QSize(60, 10) << QSize(50, 10) << QPointF(99, 1) << true;
    // A negative radius is treated like zero.
    QTest::newRow("negative radius counts as none") << QSize(-5, -5) << QSize(0, 0) << QPointF(1, 1) << true;
    QTest::newRow("inside stays inside") << QSize(10, 10) << QSize(10, 10) << QPointF(50, 25) << true;
}

void TestPainterHelper::borderClipCorners()
{
    QFETCH(QSize, topLeft);
    QFETCH(QSize, topRight);
    QFETCH(QPointF, probe);
    QFETCH(bool, inside);
    // The bottom radii are QSize(), which is -1 by -1 and so counts as no radius.
    const QSize radii[4] = { topLeft, topRight, QSize(), QSize() };
    int borders[4] = { 0, 0, 0, 0 };
    const QPainterPath path = QRXPainterHelper::BorderClip(QRect(0, 0, 100, 50), radii, borders);
    QCOMPARE(path.contains(probe), inside);
}

void TestPainterHelper::labelClip_data()
{
    QTest::addColumn<QSize>("radius");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QPointF>("probe");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("empty");
    // With every radius zero, the function returns an empty path rather than a plain rectangle.
    QTest::newRow("no radii: empty path") << QSize(0, 0) << QRect(-10, 10, 10, 10) << QPointF(-3, 15) << false << true;
    // A label to the left of the rect, overlapping it by one pixel, extends the path outward into
    // the label.
    QTest::newRow("label on the left points left") << QSize(5, 5) << QRect(-10, 10, 11, 10) << QPointF(-3, 15) << true << false;
    // Near the label's top edge, at its far end, the path is narrow, so (-8, 11) lies outside it.
    QTest::newRow("left tip is narrow") << QSize(5, 5) << QRect(-10, 10, 11, 10) << QPointF(-8, 11) << false << false;
    QTest::newRow("label on the right points right") << QSize(5, 5) << QRect(100, 10, 11, 10) << QPointF(103, 15) << true << false;
}

void TestPainterHelper::labelClip()
{
    QFETCH(QSize, radius);
    QFETCH(QRect, label);
    QFETCH(QPointF, probe);
    QFETCH(bool, inside);
    QFETCH(bool, empty);
    const QSize radii[4] = { radius, radius, radius, radius };
    int borders[4] = { 1, 1, 1, 1 };
    const QPainterPath path = QRXPainterHelper::RoundRectWithLabelClip(QRect(0, 0, 100, 50), radii, borders, label);
    QCOMPARE(path.isEmpty(), empty);
    QCOMPARE(path.contains(probe), inside);
}

void TestPainterHelper::drawBorder_data()
{
    QTest::addColumn<QList<int>>("widths"); // top, left, bottom, right
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    const QColor none(Qt::transparent);
    QTest::newRow("all zero draws nothing") << QList<int>{ 0, 0, 0, 0 } << QPoint(0, 0) << none;
    // A top width of 1 is drawn as a straight band, so the top's red covers the corner even though
    // the left edge is 5 wide.
    QTest::newRow("top of 1 is a plain rectangle") << QList<int>{ 1, 5, 0, 0 } << QPoint(0, 0) << QColor(Qt::red);
    // With wider edges the corner is split along a mitre: at (0, 2) the left's blue wins, while at
    // (4, 0), further along the top, the top's red does.
    QTest::newRow("mitred: left fills the corner") << QList<int>{ 3, 5, 0, 0 } << QPoint(0, 2) << QColor(Qt::blue);
    QTest::newRow("mitred: top further in") << QList<int>{ 3, 5, 0, 0 } << QPoint(4, 0) << QColor(Qt::red);
    // The bottom and right bands lie on the last row and column of the 40 by 20 image, y = 19 and
    // x = 39.
    QTest::newRow("bottom edge") << QList<int>{ 0, 0, 2, 0 } << QPoint(20, 19) << QColor(Qt::green);
    QTest::newRow("right edge") << QList<int>{ 0, 0, 0, 2 } << QPoint(39, 10) << QColor(Qt::yellow);
    QTest::newRow("middle stays clear") << QList<int>{ 3, 3, 3, 3 } << QPoint(20, 10) << none;
}

void TestPainterHelper::drawBorder()
{
    QFETCH(QList<int>, widths);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    QImage image = clearImage(40, 20);
    QPainter painter(&image);
    const int borders[4] = { widths.at(0), widths.at(1), widths.at(2), widths.at(3) };
    const QBrush brushes[4] = { QBrush(Qt::red), QBrush(Qt::blue), QBrush(Qt::green), QBrush(Qt::yellow) };
    // QSize() radii are -1 by -1, so every corner is square.
    const QSize radii[4];
    QRXPainterHelper::DrawBorder(&painter, QRect(0, 0, 40, 20), borders, brushes, radii);
    painter.end();
    QCOMPARE(QColor::fromRgba(image.pixel(probe)), expected);
}

void TestPainterHelper::drawBorderKeepsPainterState()
{
    QImage image = clearImage(60, 40);
    QPainter painter(&image);
    const QPen pen(Qt::magenta, 3);
    const QBrush brush(Qt::cyan, Qt::Dense4Pattern);
    painter.setPen(pen);
    painter.setBrush(brush);
    const int borders[4] = { 2, 3, 4, 5 };
    const QBrush brushes[4] = { QBrush(Qt::red), QBrush(Qt::blue), QBrush(Qt::green), QBrush(Qt::yellow) };
    const QSize radii[4] = { { 6, 6 }, { 6, 6 }, { 6, 6 }, { 0, 0 } };
    QRXPainterHelper::DrawBorder(&painter, QRect(0, 0, 60, 40), borders, brushes, radii);
    // DrawBorder must leave the painter's pen and brush as it found them, so callers can keep
    // drawing with their own.
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), brush);
    painter.end();
    // The square corner at the bottom right is drawn; the rounded ones curve.
    QVERIFY(qAlpha(image.pixel(59, 39)) == 255);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestPainterHelper::gradientStretches_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::newRow("pressed") << true;
    QTest::newRow("not flat") << false;
}

void TestPainterHelper::gradientStretches()
{
    QFETCH(bool, pressed);
    const QLinearGradient g = pressed ? QRXPainterHelper::GenerationMoveAndPressedBackgroundColor()
                                      : QRXPainterHelper::GenerationButtonNotFlatBackgroundColor();
    // ObjectBoundingMode places the stops relative to the filled rectangle, so one gradient scales
    // to any height.
    QCOMPARE(g.coordinateMode(), QGradient::ObjectBoundingMode);
    // The same bands at the same fractions of a small and a tall fill.
    QImage small = clearImage(10, 40);
    QImage tall = clearImage(10, 400);
    QPainter(&small).fillRect(QRect(0, 0, 10, 40), QBrush(g));
    QPainter(&tall).fillRect(QRect(0, 0, 10, 400), QBrush(g));
    for (int y : { 1, 10, 20, 30, 38 }) {
        const QColor a = small.pixelColor(5, y);
        // Row y of the 40-pixel fill corresponds to row y * 10 + 5 of the 400-pixel fill, the
        // middle of its ten-row band: y = 20 maps to 205. Each colour channel may differ by up to
        // 8.
        const QColor b = tall.pixelColor(5, y * 10 + 5);
        QVERIFY2(qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8,
                 qPrintable(QStringLiteral("%1 vs %2 at %3").arg(a.name(), b.name()).arg(y)));
    }
    const QColor top = small.pixelColor(5, 0);
    QCOMPARE(top.blue() > top.red(), true);
}

QTEST_MAIN(TestPainterHelper)
#include "tst_painterhelper.moc"
