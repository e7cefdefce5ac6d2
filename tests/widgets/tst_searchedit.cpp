/*
 * Exercises QRXExLineEdit, a frame around an inner QLineEdit with optional left and right side
 * widgets, and QRXSearchEdit, which adds a right-hand button. ProbeEdit exposes protected members,
 * so expected geometry can be measured against the style's own contents rectangle and a layout can
 * be forced without showing the widget. CountingCompleter counts connections to its signals, so
 * repeated focus events can be checked for duplicate links. Data-driven tests read their rows
 * through QFETCH. Selection changes arrive after a delay, so the focus test polls with QTRY.
 */
#include "qrxbutton.h"
#include "qrxexlineedit.h"
#include "qrxsearchedit.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtTest>

// The framed line edit with side widgets and the search field built on it:
// layout, size hints, key routing, focus selection, the completer's links
// and the search signal.
class TestSearchEdit : public QObject
{
    Q_OBJECT
private slots:
    void sideWidgetLayout_data();
    void sideWidgetLayout();
    void sideWidgetsWaitForLayout();
    void sizeHintAddsSideWidgets();
    void focusSelection_data();
    void focusSelection();
    void completerLinkedOnce();
    void searchKeys_data();
    void searchKeys();
    void buttonSearchesCurrentText();
    void textProperty();
    void disabledButtonHasNoImage();
    void searchSizeHintIgnoresButton();
};

namespace {

// Reaches the protected layout helpers of the frame.
class ProbeEdit : public QRXExLineEdit
{
public:
    using QRXExLineEdit::QRXExLineEdit;
    // Asks the style for the text area inside the frame, using the same style option the widget
    // paints with, so the layout checks hold under any style.
    QRect contents() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }
    // Running the geometry update directly lets layout be checked on a widget that was never
    // shown.
    void relayout() { updateGeometries(); }
};

// Counts the links of its own signals.
class CountingCompleter : public QCompleter
{
public:
    using QCompleter::QCompleter;
    // receivers() counts every connection to the signal, so a second connect shows up as 2.
    int activatedLinks() const { return receivers(SIGNAL(activated(QString))); }
    int highlightedLinks() const { return receivers(SIGNAL(highlighted(QString))); }
};

// Only the width matters to the layout; the height 10 is replaced by the contents height, as
// sideWidgetLayout checks.
QWidget* sideWidget(QWidget* parent, int width)
{
    QWidget* w = new QWidget(parent);
    w->resize(width, 10);
    return w;
}

// sendEvent delivers the event synchronously, so the edit's focus handling has run before the next
// line, with no window or real focus needed.
void sendFocus(QWidget* w, QEvent::Type type)
{
    QFocusEvent event(type, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &event);
}

} // namespace

void TestSearchEdit::sideWidgetLayout_data()
{
    QTest::addColumn<int>("left");  // width, 0 for none
    QTest::addColumn<int>("right");

    QTest::newRow("none") << 0 << 0;
    QTest::newRow("left only") << 22 << 0;
    QTest::newRow("right only") << 0 << 28;
    QTest::newRow("both") << 22 << 28;
}

void TestSearchEdit::sideWidgetLayout()
{
    QFETCH(int, left);
    QFETCH(int, right);

    ProbeEdit edit;
    // A zero width means no widget, so nullptr goes to the setters and must come back from the
    // getters.
    QWidget* l = left ? sideWidget(&edit, left) : nullptr;
    QWidget* r = right ? sideWidget(&edit, right) : nullptr;
    edit.SetLeftWidget(l);
    edit.SetRightWidget(r);
    edit.resize(200, 30);
    edit.relayout();

    const QRect c = edit.contents();
    // Leaves room to subtract both side widths, at most 50, and still get a positive width.
    QVERIFY(c.width() > 100);
    // The inner edit takes what is left between the side widgets. For example, contents at x 2 and
    // 196 wide with both widgets give x 24 and width 146.
    QCOMPARE(edit.GetLineEdit()->geometry(), QRect(c.x() + left, c.y(), c.width() - left - right, c.height()));
    if (l)
        QCOMPARE(l->geometry(), QRect(c.x(), c.y(), left, c.height()));
    if (r)
        QCOMPARE(r->geometry(), QRect(c.right() + 1 - right, c.y(), right, c.height()));
    QCOMPARE(edit.GetLeftWidget(), l);
    QCOMPARE(edit.GetRightWidget(), r);
}

void TestSearchEdit::sideWidgetsWaitForLayout()
{
    ProbeEdit edit;
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const QRect before = edit.GetLineEdit()->geometry();
    QWidget* l = sideWidget(&edit, 30);
    edit.SetLeftWidget(l);
    // Setting the widget alone does not relayout a shown edit; the inner edit keeps its old place.
    QCOMPARE(edit.GetLineEdit()->geometry(), before);
    edit.resize(210, 30);
    // The next resize runs the layout, which now leaves room for the 30-pixel widget.
    QCOMPARE(edit.GetLineEdit()->x(), edit.contents().x() + 30);
}

void TestSearchEdit::sizeHintAddsSideWidgets()
{
    QRXExLineEdit edit;
    QLineEdit framed;
    // A default framed QLineEdit is the reference: the extended edit's hint must include a frame
    // even though its inner edit draws none.
    const QSize plain = framed.sizeHint();
    QCOMPARE(edit.sizeHint(), plain);
    QVERIFY(!edit.GetLineEdit()->hasFrame()); // switched back after asking
    QLabel* label = new QLabel(&edit);
    label->resize(22, 22);
    edit.SetLeftWidget(label);
    // Only the width grows, by the label's 22; the height stays that of the plain edit.
    QCOMPARE(edit.sizeHint(), QSize(plain.width() + 22, plain.height()));
}

void TestSearchEdit::focusSelection_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("selectedAfter");

    // Focus-in with no selection selects the whole text after a delay; focus-in with a partial
    // selection clears it.
    QTest::newRow("no selection: all selected") << false << true;
    QTest::newRow("a selection: cleared") << true << false;
}

void TestSearchEdit::focusSelection()
{
    QFETCH(bool, selected);
    QFETCH(bool, selectedAfter);

    QRXExLineEdit edit;
    QLineEdit* inner = edit.GetLineEdit();
    inner->setText("keyword");
    inner->deselect();
    if (selected)
        inner->setSelection(0, 3);
    sendFocus(&edit, QEvent::FocusIn);
    QCOMPARE(inner->hasSelectedText(), selected); // nothing before the delay
    // QTRY polls until the delayed change lands, giving up after 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(inner->hasSelectedText(), selectedAfter, 30000);
    if (selectedAfter)
        QCOMPARE(inner->selectedText(), QString("keyword"));
}

void TestSearchEdit::completerLinkedOnce()
{
    QRXExLineEdit edit;
    CountingCompleter* completer = new CountingCompleter(QStringList{ "alpha", "beta" }, &edit);
    edit.GetLineEdit()->setCompleter(completer);

    // Each round must leave exactly one link, so focus-in must not connect again and focus-out
    // must not disconnect.
    for (int round = 0; round < 3; ++round) {
        sendFocus(&edit, QEvent::FocusIn);
        QCOMPARE(completer->activatedLinks(), 1);
        QCOMPARE(completer->highlightedLinks(), 1);
        sendFocus(&edit, QEvent::FocusOut);
        QCOMPARE(completer->activatedLinks(), 1);
        QCOMPARE(completer->highlightedLinks(), 1);
    }
    // The link does its work: a choice in the popup reaches the edit.
    emit completer->activated(QStringLiteral("beta"));
    QCOMPARE(edit.GetLineEdit()->text(), QString("beta"));
}

void TestSearchEdit::searchKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("searches");
    QTest::addColumn<int>("innerReturns"); // returnPressed of the inner edit
    QTest::addColumn<QString>("textAfter");

    // Return is taken by the search edit: it emits SearchRequest even for empty text, and the
    // inner edit never gets returnPressed. Keypad Enter passes through to the inner edit instead,
    // and a letter is simply typed.
    QTest::newRow("Return") << int(Qt::Key_Return) << "brake" << 1 << 0 << "brake";
    QTest::newRow("Return in an empty field") << int(Qt::Key_Return) << "" << 1 << 0 << "";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "brake" << 0 << 1 << "brake";
    QTest::newRow("a letter") << int(Qt::Key_S) << "brake" << 0 << 0 << "brakes";
}

void TestSearchEdit::searchKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, searches);
    QFETCH(int, innerReturns);
    QFETCH(QString, textAfter);

    QRXSearchEdit edit;
    edit.GetLineEdit()->setText(text);
    QSignalSpy search(&edit, &QRXSearchEdit::SearchRequest);
    QSignalSpy inner(edit.GetLineEdit(), &QLineEdit::returnPressed);
    // Keys go to the outer widget; the letter row shows they still reach the inner edit.
    QTest::keyClick(&edit, Qt::Key(key), Qt::NoModifier);

    QCOMPARE(search.count(), searches);
    // The signal carries the text as it was before the key.
    if (searches)
        QCOMPARE(search.first().first().toString(), text);
    QCOMPARE(inner.count(), innerReturns);
    QCOMPARE(edit.GetText(), textAfter);
}

void TestSearchEdit::buttonSearchesCurrentText()
{
    QRXSearchEdit edit;
    QRXButton* button = edit.findChild<QRXButton*>();
    QVERIFY(button);
    QCOMPARE(edit.GetRightWidget(), static_cast<QWidget*>(button));
    QVERIFY(!edit.GetLeftWidget());
    QCOMPARE(button->size(), QSize(18 + 10, 19)); // image widened by 10

    QSignalSpy search(&edit, &QRXSearchEdit::SearchRequest);
    edit.GetLineEdit()->setText("first");
    // Each click sends the text current at that moment, not a copy taken earlier.
    button->click();
    edit.GetLineEdit()->setText("second");
    button->click();
    QCOMPARE(search.count(), 2);
    QCOMPARE(search.at(0).first().toString(), QString("first"));
    QCOMPARE(search.at(1).first().toString(), QString("second"));
}

void TestSearchEdit::textProperty()
{
    QRXSearchEdit edit;
    edit.GetLineEdit()->setText("abc");
    QCOMPARE(edit.property("text").toString(), QString("abc"));
    // The write must be refused and must leave the text as it was.
    QVERIFY(!edit.setProperty("text", "xyz"));
    QCOMPARE(edit.GetText(), QString("abc"));
}

void TestSearchEdit::disabledButtonHasNoImage()
{
    QRXSearchEdit edit;
    QRXButton* button = edit.findChild<QRXButton*>();
    // Renders the button alone onto a fully transparent image and counts pixels with any alpha, so
    // 0 means nothing was drawn.
    auto opaque = [button] {
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    QVERIFY(opaque() > 0);
    edit.setEnabled(false);
    // Disabling the edit must leave the button with no visible pixel at all.
    QCOMPARE(opaque(), 0);
}

void TestSearchEdit::searchSizeHintIgnoresButton()
{
    QRXSearchEdit edit;
    QWidget plain;
    // A plain QWidget without a layout returns an invalid size hint, so the search edit must
    // report no preferred size either, button or not.
    QCOMPARE(edit.sizeHint(), plain.sizeHint());
}

QTEST_MAIN(TestSearchEdit)
#include "tst_searchedit.moc"
