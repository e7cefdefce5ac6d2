/*
 * Tests the library button and the TavroDiag copy: default properties, sizes derived under the
 * Expanding policy, and the pixels a paint leaves in each state. paintOf renders a button alone
 * onto a transparent ARGB image, so any pixel it does not paint keeps alpha 0. Tests then compare
 * exact pixels or the set of fully opaque colours. Expected gradient pixels come from painting the
 * helper's gradient over the same area of a scratch image. The configuration singleton must exist
 * first. lookFromConfiguration reloads the global configuration from a written file and then
 * restores the default path.
 */
#include "ctavrobutton.h"
#include "qrxbutton.h"
#include "qrxconfig.h"
#include "qrxglobalconfig.h"
#include "qrxpainterhelper.h"

#include <QMetaEnum>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

// The library's styled button and TavroDiag's copy: start values, sizes
// under Expanding, and what a paint puts on the pixels in each state.
class TestButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void defaults();
    void expandingSizes_data();
    void expandingSizes();
    void fixedKeepsItsSize();
    void flatChangesSizeAtNextPaint();
    void unchangedFlatDoesNotRepaint();
    void pressedBackground_data();
    void pressedBackground();
    void stateImage_data();
    void stateImage();
    void wideIconDrawnAtContentSize();
    void textPens_data();
    void textPens();
    void metaObject();
    void tavroDefaults();
    void lookFromConfiguration();
};

namespace {

// An icon of any size in one colour gives a known image size and an exact colour to look for.
QIcon solidIcon(const QSize& size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Paints the button alone onto a clear image: unpainted pixels stay clear.
QImage paintOf(QWidget* button)
{
    // The image starts fully transparent, and only widget contents and children are rendered, with
    // no window background.
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Only pixels with alpha 255 are kept, so faint edge pixels never count as a colour.
QSet<QRgb> opaqueColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y) | 0xff000000u);
    return colours;
}

// The text colours a button of the given type paints while down or disabled.
template <class Button>
QSet<QRgb> textColoursOf(int type, const QString& state)
{
    // The host owns the button, so it is deleted when the function returns.
    QWidget host;
    auto* b = new Button(&host);
    // A fixed 300 x 100 size leaves room for the text whatever the configured margins are.
    b->SetResizePolicy(Button::Fixed);
    b->resize(300, 100);
    b->SetButtonType(typename Button::ButtonType(type));
    b->SetOrientation(Qt::Horizontal);
    QFont font = b->font();
    // Without antialiasing, every glyph pixel carries the pen colour exactly, so opaqueColours can
    // find it.
    font.setStyleStrategy(QFont::NoAntialias);
    b->setFont(font);
    b->SetText(QStringLiteral("MWMWM"));
    // State "down" presses the button and "disabled" disables it. Any other value leaves it up and
    // enabled.
    b->setDown(state == QLatin1String("down"));
    b->setEnabled(state != QLatin1String("disabled"));
    return opaqueColours(paintOf(b));
}

QRgb gradientPixel(const QGradient& gradient, const QRect& area, const QPoint& at, bool framed = false)
{
    // The scratch image is 80 x 40, the size the buttons in pressedBackground are given, so the
    // gradient spreads over the same area.
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // When framed, the rectangle is drawn with the frame pen around the gradient brush, matching a
    // framed button's face. Otherwise the area is filled with the gradient and no outline.
    if (framed) {
        p.setPen(QRXPainterHelper::ButtonNotFlatBorderColor());
        p.setBrush(gradient);
        p.drawRect(area);
    } else {
        p.fillRect(area, QBrush(gradient));
    }
    p.end();
    return image.pixel(at);
}

} // namespace

void TestButton::initTestCase()
{
    // Buttons take their defaults from this configuration, so every later test needs it.
    QVERIFY(QRXConfig::Instance());
}

void TestButton::defaults()
{
    QRXButton b;
    // Size and size hint agree from construction on: 80 x 40 without text or image.
    QCOMPARE(b.size(), QSize(80, 40));
    QCOMPARE(b.sizeHint(), QSize(80, 40));
    QCOMPARE(b.GetButtonType(), QRXButton::MixPattern);
    QCOMPARE(b.GetFlat(), true);
    QCOMPARE(b.GetOrientation(), Qt::Vertical);
    QCOMPARE(b.GetResizePolicy(), QRXButton::Expanding);
    QCOMPARE(b.GetText(), QString());
    QCOMPARE(b.GetImageTextSpace(), 0);
    QCOMPARE(b.GetNormalImageSize(), QSize(0, 0));
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QVERIFY(b.testAttribute(Qt::WA_Hover));
    QVERIFY(!b.isCheckable());
    QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(255, 255, 255));
    QCOMPARE(b.font().pixelSize(), 18);
    QCOMPARE(b.font().family(), QString::fromUtf8("微软雅黑"));
}

void TestButton::expandingSizes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<int>("space");
    // Each row sets type, orientation, text, whether there is a 20 x 22 icon, whether the button
    // is flat, and the image-to-text space.
    QTest::newRow("text only") << int(QRXButton::OnlyText) << int(Qt::Vertical) << "Refresh" << false << true << 0;
    QTest::newRow("text only, framed") << int(QRXButton::OnlyText) << int(Qt::Vertical) << "Refresh" << false << false << 0;
    QTest::newRow("image only") << int(QRXButton::OnlyImage) << int(Qt::Vertical) << "ignored" << true << true << 0;
    QTest::newRow("mix vertical") << int(QRXButton::MixPattern) << int(Qt::Vertical) << "Download" << true << true << 4;
    QTest::newRow("mix horizontal") << int(QRXButton::MixPattern) << int(Qt::Horizontal) << "Download" << true << true << 4;
    // Empty text sizes a mix button like an image-only one. Being framed, it expects 22 x 24.
    QTest::newRow("mix without text") << int(QRXButton::MixPattern) << int(Qt::Horizontal) << "" << true << false << 4;
}

void TestButton::expandingSizes()
{
    QFETCH(int, type);
    QFETCH(int, orientation);
    QFETCH(QString, text);
    QFETCH(bool, withIcon);
    QFETCH(bool, flat);
    QFETCH(int, space);
    QRXButton b;
    b.SetFlat(flat);
    b.SetButtonType(QRXButton::ButtonType(type));
    b.SetOrientation(Qt::Orientation(orientation));
    b.SetImageTextSpace(space);
    if (withIcon)
        b.SetNormalImage(solidIcon(QSize(20, 22), Qt::red));
    b.SetText(text);

    // Under Expanding, size is derived from the font's text width and line height.
    const QFontMetrics fm = b.fontMetrics();
    const int tw = fm.horizontalAdvance(text);
    const int fh = fm.height();
    QSize expected;
    if (type == QRXButton::OnlyText)
        expected = QSize(tw + 2 * 20, fh + 2 * 12);
    else if (type == QRXButton::OnlyImage || text.isEmpty())
        expected = QSize(20, 22);
    else if (orientation == Qt::Horizontal)
        expected = QSize(20 + tw + space, 22);
    else
        expected = QSize(qMax(20, tw) + space, 22 + space + fh);
    // A framed button adds one pixel on each side, so 2 to each dimension.
    if (!flat)
        expected += QSize(2, 2);
    QCOMPARE(b.size(), expected);
    QCOMPARE(b.sizeHint(), expected);
    // The normal image size is recorded from the icon, and stays 0 x 0 when there is none.
    QCOMPARE(b.GetNormalImageSize(), withIcon ? QSize(20, 22) : QSize(0, 0));
}

void TestButton::fixedKeepsItsSize()
{
    QRXButton b;
    b.SetResizePolicy(QRXButton::Fixed);
    b.resize(61, 33);
    b.SetButtonType(QRXButton::OnlyText);
    // Under Fixed, neither a long text nor an image changes the size.
    b.SetText(QStringLiteral("a much longer text than fits"));
    b.SetNormalImage(solidIcon(QSize(20, 20), Qt::red));
    QCOMPARE(b.size(), QSize(61, 33));
    QCOMPARE(b.GetNormalImageSize(), QSize(0, 0)); // measured only under Expanding
    // A paint does not resize a fixed button either.
    paintOf(&b);
    QCOMPARE(b.size(), QSize(61, 33));
}

void TestButton::flatChangesSizeAtNextPaint()
{
    // Shown, so that resizes reach the button at once.
    QWidget host;
    host.resize(300, 100);
    auto* b = new QRXButton(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    b->SetButtonType(QRXButton::OnlyText);
    b->SetText(QStringLiteral("Refresh"));
    const QSize flatSize = b->size();
    b->SetFlat(false);
    // Changing the frame updates the size hint at once but keeps the size until the next paint.
    QCOMPARE(b->size(), flatSize);
    QCOMPARE(b->sizeHint(), flatSize + QSize(2, 2));
    paintOf(b);
    QCOMPARE(b->size(), flatSize + QSize(2, 2));
    b->SetFlat(true);
    // Going back to flat shrinks the button again at the paint that follows.
    paintOf(b);
    QCOMPARE(b->size(), flatSize);
}

void TestButton::unchangedFlatDoesNotRepaint()
{
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    QRXButton b;
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.installEventFilter(&counter);
    // Paints pending from showing the button are flushed and then forgotten, so only paints caused
    // by SetFlat are counted.
    QCoreApplication::processEvents();
    counter.paints = 0;

    // Both calls pass the current flat value, and neither may lead to a paint.
    b.SetFlat(true);
    b.SetFlat(true, false);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    b.SetFlat(false);
    // Changing the value does repaint. QTRY_VERIFY keeps processing events until the count rises
    // or the wait times out.
    QTRY_VERIFY(counter.paints > 0);
}

void TestButton::pressedBackground_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QString>("background"); // none, colour, image, gradient
    QTest::addColumn<QString>("state");      // down, checked, disabled-down, up
    QTest::addColumn<QString>("expected");   // clear, red, blue, pressed, pressed-inset, notflat-face

    // A flat button with no background of its own paints nothing behind a mix or image type when
    // down. A text type paints the pressed gradient.
    QTest::newRow("flat mix: nothing") << int(QRXButton::MixPattern) << true << "none" << "down" << "clear";
    QTest::newRow("flat image: nothing") << int(QRXButton::OnlyImage) << true << "none" << "down" << "clear";
    QTest::newRow("flat text: pressed gradient") << int(QRXButton::OnlyText) << true << "none" << "down" << "pressed";
    QTest::newRow("framed mix: pressed gradient inside") << int(QRXButton::MixPattern) << false << "none" << "down" << "pressed-inset";
    QTest::newRow("colour") << int(QRXButton::MixPattern) << true << "colour" << "down" << "red";
    QTest::newRow("image") << int(QRXButton::MixPattern) << true << "image" << "down" << "blue";
    QTest::newRow("own gradient") << int(QRXButton::MixPattern) << true << "gradient" << "down" << "red";
    // A checked button shows the custom background just as a pressed one does.
    QTest::newRow("checked shows it too") << int(QRXButton::MixPattern) << true << "colour" << "checked" << "red";
    // A disabled or released button shows no custom background, even if it is pressed.
    QTest::newRow("not while disabled") << int(QRXButton::OnlyText) << true << "colour" << "disabled-down" << "clear";
    QTest::newRow("not while up") << int(QRXButton::OnlyText) << true << "colour" << "up" << "clear";
    QTest::newRow("framed and up: face gradient") << int(QRXButton::MixPattern) << false << "none" << "up" << "notflat-face";
}

void TestButton::pressedBackground()
{
    QFETCH(int, type);
    QFETCH(bool, flat);
    QFETCH(QString, background);
    QFETCH(QString, state);
    QFETCH(QString, expected);

    QWidget host;
    auto* b = new QRXButton(&host);
    b->SetResizePolicy(QRXButton::Fixed);
    b->resize(80, 40);
    b->SetButtonType(QRXButton::ButtonType(type));
    b->SetFlat(flat);
    if (background == QLatin1String("colour")) {
        b->setUnderMoveAndPressedBackground(QColor(Qt::red));
    } else if (background == QLatin1String("image")) {
        QImage blue(4, 4, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        b->setUnderMoveAndPressedBackground(blue);
    } else if (background == QLatin1String("gradient")) {
        // Bounding-box mode stretches the gradient over whatever is filled, and two red stops make
        // it solid red.
        QLinearGradient red(0, 0, 0, 1);
        red.setCoordinateMode(QGradient::ObjectBoundingMode);
        red.setColorAt(0, Qt::red);
        red.setColorAt(1, Qt::red);
        b->setUnderMoveAndPressedBackground(red);
    }
    if (state == QLatin1String("down") || state == QLatin1String("disabled-down"))
        b->setDown(true);
    if (state == QLatin1String("checked")) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    if (state == QLatin1String("disabled-down"))
        b->setEnabled(false);

    const QImage image = paintOf(b);
    // Pixel (5, 5) lies inside both the one-pixel frame and the inset area.
    const QPoint at(5, 5);
    // Zero means fully transparent, which is the expected value for "clear".
    QRgb want = 0;
    if (expected == QLatin1String("red"))
        want = qRgb(255, 0, 0);
    else if (expected == QLatin1String("blue"))
        want = qRgb(0, 0, 255);
    else if (expected == QLatin1String("pressed"))
        want = gradientPixel(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor(), QRect(0, 0, 80, 40), at);
    else if (expected == QLatin1String("pressed-inset"))
        want = gradientPixel(QRXPainterHelper::GenerationMoveAndPressedBackgroundColor(), QRect(1, 1, 78, 38), at);
    else if (expected == QLatin1String("notflat-face"))
        want = gradientPixel(QRXPainterHelper::GenerationButtonNotFlatBackgroundColor(), QRect(0, 0, 79, 39), at, true);
    // Both sides are compared as colours with alpha, so "clear" needs alpha 0.
    QCOMPARE(QColor::fromRgba(image.pixel(at)), QColor::fromRgba(want));
    if (!flat) // the frame lies on the outermost pixels
        QCOMPARE(QColor(image.pixel(0, 0)), QRXPainterHelper::ButtonNotFlatBorderColor());
}

void TestButton::stateImage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withPressed");
    QTest::addColumn<bool>("withDisabled");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("expected");
    const int mix = QRXButton::MixPattern;
    const QColor red(Qt::red), green(Qt::green), blue(Qt::blue), clear(Qt::transparent);
    // The pressed image shows only while the button is down. The disabled image shows only while
    // it is disabled. If either image is missing, the normal one is used.
    QTest::newRow("normal") << mix << true << true << "up" << red;
    QTest::newRow("down") << mix << true << true << "down" << green;
    QTest::newRow("down, no pressed image") << mix << false << true << "down" << red;
    QTest::newRow("disabled") << mix << true << true << "disabled" << blue;
    QTest::newRow("disabled, no disabled image") << mix << true << false << "disabled" << red;
    // Checked does not count as down when the image is chosen.
    QTest::newRow("checked alone keeps normal") << mix << true << true << "checked" << red;
    QTest::newRow("image only") << int(QRXButton::OnlyImage) << true << true << "down" << green;
    // A text-only button draws no image at all, so the centre pixel stays transparent.
    QTest::newRow("text buttons draw no image") << int(QRXButton::OnlyText) << true << true << "up" << clear;
}

void TestButton::stateImage()
{
    QFETCH(int, type);
    QFETCH(bool, withPressed);
    QFETCH(bool, withDisabled);
    QFETCH(QString, state);
    QFETCH(QColor, expected);
    QWidget host;
    auto* b = new QRXButton(&host);
    b->SetResizePolicy(QRXButton::Fixed);
    b->resize(80, 40);
    b->SetButtonType(QRXButton::ButtonType(type));
    b->SetNormalImage(solidIcon(QSize(20, 20), Qt::red));
    if (withPressed)
        b->SetPressedImage(solidIcon(QSize(20, 20), Qt::green));
    if (withDisabled)
        b->SetDisabledImage(solidIcon(QSize(20, 20), Qt::blue));
    if (state == QLatin1String("down"))
        b->setDown(true);
    if (state == QLatin1String("disabled"))
        b->setEnabled(false);
    if (state == QLatin1String("checked")) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    const QImage image = paintOf(b);
    const QColor centre = QColor::fromRgba(image.pixel(40, 20));
    QCOMPARE(centre, expected);
    // centred: the image covers 30..49 x 10..29
    QCOMPARE(QColor::fromRgba(image.pixel(30, 10)), centre);
    // (29, 9) lies diagonally just outside the centred 20 x 20 image and must stay unpainted.
    QCOMPARE(qAlpha(image.pixel(29, 9)), 0);
}

void TestButton::wideIconDrawnAtContentSize()
{
    QWidget host;
    auto* b = new QRXButton(&host);
    b->SetResizePolicy(QRXButton::Fixed);
    b->resize(40, 40);
    b->SetButtonType(QRXButton::OnlyImage);
    b->SetNormalImage(solidIcon(QSize(100, 20), Qt::red));
    const QImage image = paintOf(b);
    // Scaled into the 40 x 40 content area from its top-left corner.
    QCOMPARE(QColor(image.pixel(20, 2)), QColor(Qt::red));
    // The icon reaches column 39, the full 40-pixel width. Row 30 is still unpainted, so the icon
    // is not stretched to the full height.
    QCOMPARE(QColor(image.pixel(39, 2)), QColor(Qt::red));
    QCOMPARE(qAlpha(image.pixel(20, 30)), 0);
}

void TestButton::textPens_data()
{
    QTest::addColumn<bool>("tavro");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("expected");
    const int text = QRXButton::OnlyText;
    const int mix = QRXButton::MixPattern;
    // Library buttons share pressed and disabled pens across text and mix types. TavroDiag's copy
    // has its own pens for each type, and purple normal text for text buttons.
    QTest::newRow("library text pressed") << false << text << "down" << QColor(152, 153, 154);
    QTest::newRow("library text disabled") << false << text << "disabled" << QColor(112, 111, 105);
    QTest::newRow("library text normal") << false << text << "up" << QColor(255, 255, 255);
    QTest::newRow("library mix pressed") << false << mix << "down" << QColor(152, 153, 154);
    QTest::newRow("library mix disabled") << false << mix << "disabled" << QColor(112, 111, 105);
    QTest::newRow("tavro text pressed") << true << text << "down" << QColor(150, 150, 150);
    QTest::newRow("tavro text disabled") << true << text << "disabled" << QColor(100, 100, 100);
    QTest::newRow("tavro text normal") << true << text << "up" << QColor(155, 0, 210);
    QTest::newRow("tavro mix pressed") << true << mix << "down" << QColor(50, 100, 200);
    QTest::newRow("tavro mix disabled") << true << mix << "disabled" << QColor(140, 140, 140);
}

void TestButton::textPens()
{
    QFETCH(bool, tavro);
    QFETCH(int, type);
    QFETCH(QString, state);
    QFETCH(QColor, expected);
    QWidget host;
    QImage image;
    // A generic lambda takes either class. std::remove_pointer_t and decltype pick each class's
    // own Fixed value and ButtonType enum.
    auto setUp = [&](auto* b) {
        b->SetResizePolicy(std::remove_pointer_t<decltype(b)>::Fixed);
        b->resize(300, 100);
        b->SetButtonType(decltype(b->GetButtonType())(type));
        b->SetOrientation(Qt::Horizontal);
        QFont font = b->font();
        font.setStyleStrategy(QFont::NoAntialias);
        b->setFont(font);
        b->SetText(QStringLiteral("MWMWM"));
        b->setDown(state == QLatin1String("down"));
        b->setEnabled(state != QLatin1String("disabled"));
        image = paintOf(b);
    };
    if (tavro)
        setUp(new CTavroButton(&host));
    else
        setUp(new QRXButton(&host));
    // The image also holds other colours, so the test only asks that the expected pen colour
    // appears. The message names that colour.
    QVERIFY2(opaqueColours(image).contains(expected.rgb()), qPrintable(expected.name()));
}

void TestButton::metaObject()
{
    QRXButton b;
    const QMetaObject* mo = b.metaObject();
    QCOMPARE(QString(mo->className()), QStringLiteral("QRXButton"));
    QVERIFY(mo->indexOfEnumerator("ButtonType") >= 0);
    QVERIFY(mo->indexOfEnumerator("ResizePolicy") >= 0);
    // ButtonType and ResizePolicy are registered with the meta-object, but ButtonState is not.
    QCOMPARE(mo->indexOfEnumerator("ButtonState"), -1);
    // Casting by name must return the same adjusted pointer that a static_cast to that base gives.
    QVERIFY(b.qt_metacast("QRXBaseObject") == static_cast<QRXBaseObject*>(&b));
    // The "text" property goes to the button's own text, and QAbstractButton's text stays empty.
    QVERIFY(b.setProperty("text", QStringLiteral("abc")));
    QCOMPARE(b.GetText(), QStringLiteral("abc"));
    QCOMPARE(b.QAbstractButton::text(), QString());
    // The buttonType property accepts a plain int, as a form or style sheet would pass it.
    QVERIFY(b.setProperty("buttonType", int(QRXButton::OnlyImage)));
    QCOMPARE(b.GetButtonType(), QRXButton::OnlyImage);
}

void TestButton::tavroDefaults()
{
    CTavroButton b;
    QCOMPARE(QString(b.metaObject()->className()), QStringLiteral("CTavroButton"));
    QVERIFY(b.qt_metacast("CTavroBaseObject") == static_cast<CTavroBaseObject*>(&b));
    QCOMPARE(b.size(), QSize(45, 50));
    QCOMPARE(b.GetButtonType(), CTavroButton::MixPattern);
    QCOMPARE(b.GetImageTextSpace(), 1);
    QCOMPARE(b.focusPolicy(), Qt::NoFocus);
    QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(255, 255, 255, 255));
    QCOMPARE(b.font().family(), QString::fromUtf8("微软雅黑"));
    QCOMPARE(b.font().pointSize(), 13);
    // Weight 50 is Qt 5's normal weight.
    QCOMPARE(b.font().weight(), 50);
    QVERIFY(!b.font().italic());

    const QFont before = b.font();
    // Becoming text-only changes the text colour but keeps the font.
    b.SetButtonType(CTavroButton::OnlyText);
    QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(155, 0, 210));
    QCOMPARE(b.font(), before);
    b.SetText(QStringLiteral("Pause"));
    const QFontMetrics fm = b.fontMetrics();
    // TavroDiag's text-only button adds just 1 pixel on each side around the text.
    QCOMPARE(b.size(), QSize(fm.horizontalAdvance(QStringLiteral("Pause")) + 2, fm.height() + 2));
}

// Records that differ per button type, so that every value shows where it
// came from: the library's button follows them, TavroDiag's copy keeps its
// fixed look.
void TestButton::lookFromConfiguration()
{
    // The temporary directory and its file are deleted when the function returns.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("rxsetting.xml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each button type has its own values, so any wrong pick shows up as a different number.
    f.write("<r><configurations><configuration name=\"button\">"
            "<type name=\"onlyText\" marginVSpace=\"3\" marginHSpace=\"7\" width=\"60\" height=\"30\">"
            "<font size=\"11\" color=\"10,20,30\" pressedColor=\"200,0,0\" disabledColor=\"0,200,0\"/></type>"
            "<type name=\"mix\" imageTextSpace=\"5\" width=\"70\" height=\"35\">"
            "<font size=\"15\" color=\"40,50,60\" pressedColor=\"0,0,200\" disabledColor=\"200,200,0\"/></type>"
            "</configuration></configurations></r>");
    f.close();
    // The path must be set before ReloadData, and buttons read the reloaded values only when they
    // are constructed.
    SetGlobalConfigPath(dir.path());
    QRXGlobalConfig::ReloadData();
    {
        QRXButton b;
        // Without text or image, a mix button takes the mix record's 70 x 35.
        QCOMPARE(b.size(), QSize(70, 35));
        QCOMPARE(b.sizeHint(), QSize(70, 35));
        QCOMPARE(b.GetImageTextSpace(), 5);
        QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(40, 50, 60));
        QCOMPARE(b.font().pixelSize(), 15);
        // A text button: the text record's colour and margins, the mix record's font.
        b.setFont(QFont(QStringLiteral("Serif"), 30));
        b.SetButtonType(QRXButton::OnlyText);
        QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(10, 20, 30));
        QCOMPARE(b.font().pixelSize(), 15);
        b.SetText(QStringLiteral("Refresh"));
        const QFontMetrics fm = b.fontMetrics();
        // Horizontal margin 7 and vertical margin 3 on each side add 14 to the width and 6 to the
        // height.
        QCOMPARE(b.size(), QSize(fm.horizontalAdvance(QStringLiteral("Refresh")) + 14, fm.height() + 6));
        b.SetButtonType(QRXButton::MixPattern);
        QCOMPARE(b.palette().color(QPalette::ButtonText), QColor(40, 50, 60));

        const int text = QRXButton::OnlyText;
        const int mix = QRXButton::MixPattern;
        // The pressed and disabled pens come from the record of the button's own type.
        QVERIFY(textColoursOf<QRXButton>(text, QStringLiteral("down")).contains(qRgb(200, 0, 0)));
        QVERIFY(textColoursOf<QRXButton>(text, QStringLiteral("disabled")).contains(qRgb(0, 200, 0)));
        QVERIFY(textColoursOf<QRXButton>(mix, QStringLiteral("down")).contains(qRgb(0, 0, 200)));
        QVERIFY(textColoursOf<QRXButton>(mix, QStringLiteral("disabled")).contains(qRgb(200, 200, 0)));

        CTavroButton t;
        // TavroDiag's copy ignores the file and keeps 45 x 50, space 1 and white text.
        QCOMPARE(t.size(), QSize(45, 50));
        QCOMPARE(t.GetImageTextSpace(), 1);
        QCOMPARE(t.palette().color(QPalette::ButtonText), QColor(255, 255, 255));
        QCOMPARE(t.font().pointSize(), 13);
        t.SetButtonType(CTavroButton::OnlyText);
        t.SetText(QStringLiteral("Refresh"));
        const QFontMetrics tfm = t.fontMetrics();
        QCOMPARE(t.size(), QSize(tfm.horizontalAdvance(QStringLiteral("Refresh")) + 2, tfm.height() + 2));
        QVERIFY(textColoursOf<CTavroButton>(text, QStringLiteral("down")).contains(qRgb(150, 150, 150)));
        QVERIFY(textColoursOf<CTavroButton>(mix, QStringLiteral("disabled")).contains(qRgb(140, 140, 140)));
    }
    // Going back to the default path and reloading restores the mix width of 80 for later tests.
    SetGlobalConfigPath(QString());
    QRXGlobalConfig::ReloadData();
    QCOMPARE(QRXConfig::Instance()->GetMixButtonConfig().width, 80);
}

QTEST_MAIN(TestButton)
#include "tst_button.moc"
