/*
 * Tests QRXBrowserEdit, the address box, and QRXBrowserSearch, the search box. ProbeAddress
 * exposes the style's contents rectangle of the box so tests can size it exactly, and barWidth
 * renders the box over white and counts bluish pixels in that rectangle's middle row to measure
 * the progress bar. The tests cover which keys emit ButtonClicked or reach the inner line edit,
 * the sizes of the side widgets, progress values, focus hiding the bar, swapping the refresh and
 * stop images, the URL text, the gradient's stops, and the search signal.
 */
#include "qrxbrowseredit.h"
#include "qrxbrowsersearch.h"
#include "qrxbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QtTest>

// The browser's address box and search box: keys, button, progress bar,
// button images and the address text.
class TestBrowserEdits : public QObject
{
    Q_OBJECT
private slots:
    void addressKeys_data();
    void addressKeys();
    void addressButtonClicks();
    void progressBar_data();
    void progressBar();
    void focusedBoxPaintsNoBar();
    void toggleButton();
    void setUrl();
    void gradientStops();
    void searchBox_data();
    void searchBox();
};

namespace {

class ProbeAddress : public QRXBrowserEdit
{
public:
    explicit ProbeAddress(QWidget* parent = nullptr)
        : QRXBrowserEdit(parent)
    {
    }
    QRect contents() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        // Asks the style for the line-edit contents area computed from the box's own option; tests
        // use only its width and its centre row.
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }
};

// Width of the progress bar in the middle row of the box's own painting.
int barWidth(QWidget* box, const QRect& contents)
{
    QImage image(box->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    box->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const int y = contents.center().y();
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Counts pixels with red below 200 and blue above 200; the white background never meets
        // both, so only bluish bar pixels add to the count.
        count += qRed(p) < 200 && qBlue(p) > 200;
    }
    return count;
}

QImage imageOf(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    // An icon with no listed sizes yields a null image, which then fails the comparison it feeds.
    return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
}

} // namespace

void TestBrowserEdits::addressKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("innerReturns");

    QTest::newRow("Return") << int(Qt::Key_Return) << 1 << 0;
    // The box takes Return and emits ButtonClicked without the edit seeing it, whereas keypad
    // Enter passes through to the inner QLineEdit, which emits returnPressed; a letter triggers
    // neither.
    QTest::newRow("keypad Enter reaches the edit") << int(Qt::Key_Enter) << 0 << 1;
    QTest::newRow("a letter") << int(Qt::Key_A) << 0 << 0;
}

void TestBrowserEdits::addressKeys()
{
    QFETCH(int, key);
    QFETCH(int, clicked);
    QFETCH(int, innerReturns);

    QWidget parent;
    QRXBrowserEdit box(&parent);
    QSignalSpy spy(&box, &QRXBrowserEdit::ButtonClicked);
    QSignalSpy inner(box.GetLineEdit(), &QLineEdit::returnPressed);
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(spy.count(), clicked);
    QCOMPARE(inner.count(), innerReturns);
}

void TestBrowserEdits::addressButtonClicks()
{
    QWidget parent;
    QRXBrowserEdit box(&parent);
    QRXButton* button = qobject_cast<QRXButton*>(box.GetRightWidget());
    QVERIFY(button);
    QCOMPARE(button->size(), QSize(18 + 10, 19));
    QLabel* label = qobject_cast<QLabel*>(box.GetLeftWidget());
    QVERIFY(label);
    QCOMPARE(label->size(), QSize(22, 22));
    // The label is 22x22 but holds a 16x16 pixmap.
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));

    QSignalSpy spy(&box, &QRXBrowserEdit::ButtonClicked);
    button->click();
    QCOMPARE(spy.count(), 1);
}

void TestBrowserEdits::progressBar_data()
{
    QTest::addColumn<int>("contentsWidth");
    QTest::addColumn<QList<int>>("updates");
    QTest::addColumn<int>("width");

    // With a 250-wide contents area, 100 percent paints 200 pixels and 50 paints 100. Values 0, -5
    // and 101 are ignored, so the last valid 50 stays in effect. A contents width of 99 shows no
    // bar even at 100.
    QTest::newRow("nothing yet") << 250 << QList<int>{} << 0;
    QTest::newRow("full") << 250 << QList<int>{ 100 } << 200;
    QTest::newRow("half") << 250 << QList<int>{ 50 } << 100;
    QTest::newRow("out of range ignored") << 250 << QList<int>{ 50, 0, -5, 101 } << 100;
    QTest::newRow("narrow field shows no bar") << 99 << QList<int>{ 100 } << 0;
}

void TestBrowserEdits::progressBar()
{
    QFETCH(int, contentsWidth);
    QFETCH(QList<int>, updates);
    QFETCH(int, width);

    ProbeAddress box;
    box.resize(200, 30);
    // The first resize gives a known frame; the second shifts the outer width by the difference,
    // so the contents area becomes exactly contentsWidth. For example, contents of 190 at width
    // 200 lead to width 260 and contents of 250.
    box.resize(200 + contentsWidth - box.contents().width(), 30);
    QCOMPARE(box.contents().width(), contentsWidth);
    for (int p : updates)
        box.UpdateProgress(p);
    QCOMPARE(barWidth(&box, box.contents()), width);
}

void TestBrowserEdits::focusedBoxPaintsNoBar()
{
    ProbeAddress box;
    box.resize(300, 30);
    box.UpdateProgress(100);
    box.show();
    // Focus needs an active window, hence waiting for activation before setFocus and retrying
    // until the focus change arrives.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());
    // While focused, the bar is not painted even at 100 percent; clearing focus brings it back.
    QCOMPARE(barWidth(&box, box.contents()), 0);
    box.clearFocus();
    QTRY_VERIFY(!box.hasFocus());
    QVERIFY(barWidth(&box, box.contents()) > 0);
}

void TestBrowserEdits::toggleButton()
{
    QWidget parent;
    QRXBrowserEdit box(&parent);
    QRXButton* button = qobject_cast<QRXButton*>(box.GetRightWidget());
    const QImage refresh(":/images/webbrowser_refresh_normal.png");
    const QImage stop(":/images/webbrowser_stop_normal.png");

    // Refresh is the initial state with Expanding policy, so asking for it again leaves the button
    // unchanged.
    box.ToggleButton(QRXBrowserEdit::Refresh); // already so: nothing changes
    QCOMPARE(button->GetResizePolicy(), QRXButton::Expanding);

    box.ToggleButton(QRXBrowserEdit::Stop);
    QCOMPARE(button->GetResizePolicy(), QRXButton::Fixed);
    // Both images are converted to one format so the comparison is of pixels, not of storage
    // formats.
    QCOMPARE(imageOf(button->GetNormalImage()).convertToFormat(QImage::Format_ARGB32_Premultiplied),
             stop.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(button->size(), QSize(28, 19)); // fixed: the smaller image keeps the size

    box.ToggleButton(QRXBrowserEdit::Refresh);
    QCOMPARE(imageOf(button->GetNormalImage()).convertToFormat(QImage::Format_ARGB32_Premultiplied),
             refresh.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestBrowserEdits::setUrl()
{
    QWidget parent;
    QRXBrowserEdit box(&parent);
    box.SetUrl(QUrl("http://www.example.net/a b?q=c"));
    // The space in the path comes back percent-encoded, and the cursor goes to position 0 for a
    // URL and for plain text alike.
    QCOMPARE(box.GetLineEdit()->text(), QString("http://www.example.net/a%20b?q=c"));
    QCOMPARE(box.GetLineEdit()->cursorPosition(), 0);
    box.SetUrl(QString("plain text"));
    QCOMPARE(box.GetLineEdit()->text(), QString("plain text"));
    QCOMPARE(box.GetLineEdit()->cursorPosition(), 0);
}

void TestBrowserEdits::gradientStops()
{
    QWidget parent;
    QRXBrowserEdit box(&parent);
    box.resize(200, 40);
    const QColor c(116, 192, 250);
    // Expected shape: a vertical gradient over the box's full 40-pixel height, with five stops
    // whose first and last are both the palette's Base colour.
    const QLinearGradient g = box.GenerateGradient(c);
    QCOMPARE(g.start(), QPointF(0, 0));
    QCOMPARE(g.finalStop(), QPointF(0, 40));
    const QGradientStops stops = g.stops();
    QCOMPARE(stops.size(), 5);
    QCOMPARE(stops.at(0).second, box.palette().color(QPalette::Base));
    QCOMPARE(stops.at(1).second, c.lighter(120));
    QCOMPARE(stops.at(2).second, c);
    QCOMPARE(stops.at(3).first, 0.85);
    QCOMPARE(stops.at(4).second, stops.at(0).second);
}

void TestBrowserEdits::searchBox_data()
{
    QTest::addColumn<QString>("action"); // "Return", "Enter", "click"
    QTest::addColumn<int>("searches");

    QTest::newRow("Return") << "Return" << 1;
    // Only Return and the button start a search; keypad Enter starts none.
    QTest::newRow("keypad Enter") << "Enter" << 0;
    QTest::newRow("button") << "click" << 1;
}

void TestBrowserEdits::searchBox()
{
    QFETCH(QString, action);
    QFETCH(int, searches);

    QWidget parent;
    QRXBrowserSearch box(&parent);
    box.GetLineEdit()->setText("parts");
    QStringList seen;
    // The signal hands out a reference to a copy: changing it changes nothing.
    connect(&box, &QRXBrowserSearch::SearchRequest, [&seen](QString& keyword) {
        seen.append(keyword);
        keyword = "changed";
    });
    if (action == "click")
        qobject_cast<QRXButton*>(box.GetRightWidget())->click();
    else
        QTest::keyClick(&box, action == "Return" ? Qt::Key_Return : Qt::Key_Enter);
    QCOMPARE(seen.size(), searches);
    if (searches)
        QCOMPARE(seen.first(), QString("parts"));
    QCOMPARE(box.GetLineEdit()->text(), QString("parts"));

    QPixmap red(22, 22);
    red.fill(Qt::red);
    box.SetIcon(QIcon(red));
    // The left label shows the 22x22 icon as a 16x16 pixmap, the same size the address box's label
    // uses.
    QCOMPARE(qobject_cast<QLabel*>(box.GetLeftWidget())->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
}

QTEST_MAIN(TestBrowserEdits)
#include "tst_browseredits.moc"
