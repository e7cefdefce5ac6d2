/*
 * Drives QRXIpAddrEdit through SetText, through keystrokes on its four part edits and through
 * signal spies, then reads the joined text back with GetText, where empty fields still show their
 * dots, as in "...". Each data function feeds table rows to the test of the same name. typing,
 * fullStop and signalsWithEmptyFields need a shown, active window so that focus moves between
 * fields can be seen, while setText and setTextSignals work on a hidden widget. The helper
 * fieldsOf supplies the field list that typing, fullStop, signalsWithEmptyFields and geometry
 * index from 0 to 3.
 */
#include "qrxipaddredit.h"
#include "qrxippartlineedit.h"

#include <QLabel>
#include <QtTest>

// The IP address edit: accepted and refused addresses, typing with the
// automatic move to the next field, the full stop, the two signals, and
// the fields' geometry.
class TestIpAddrEdit : public QObject
{
    Q_OBJECT
private slots:
    void setText_data();
    void setText();
    void setTextSignals();
    void typing_data();
    void typing();
    void fullStop_data();
    void fullStop();
    void signalsWithEmptyFields();
    void geometry_data();
    void geometry();
};

namespace {

QList<QRXIpPartLineEdit*> fieldsOf(QRXIpAddrEdit& edit)
{
    // Only direct children are taken, so the result is the four part edits in child order; the
    // tests treat that order as left to right, with index 0 as the first octet.
    return edit.findChildren<QRXIpPartLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void TestIpAddrEdit::setText_data()
{
    QTest::addColumn<QString>("text");
    // result is what GetText returns afterwards; "..." means every field is empty, so a refused
    // text clears the whole address rather than leaving part of it.
    QTest::addColumn<QString>("result");
    QTest::newRow("plain address") << "192.168.1.1" << "192.168.1.1";
    QTest::newRow("leading zeros kept") << "01.002.3.4" << "01.002.3.4";
    QTest::newRow("highest octets") << "255.255.255.255" << "255.255.255.255";
    // 256 exceeds 255 in one octet, and the whole address is refused, not just the first field.
    QTest::newRow("octet over 255") << "256.1.1.1" << "...";
    QTest::newRow("three octets") << "1.2.3" << "...";
    QTest::newRow("five octets") << "1.2.3.4.5" << "...";
    QTest::newRow("leading space") << " 1.2.3.4" << "...";
    QTest::newRow("empty octet") << "1..3.4" << "...";
    // A field holds at most three characters, even when their value, 4, is small.
    QTest::newRow("four digits") << "1.2.3.0004" << "...";
    QTest::newRow("empty") << "" << "...";
    // The whole text must match: no line end may follow the address.
    QTest::newRow("trailing line feed") << "1.2.3.4\n" << "...";
    QTest::newRow("trailing dot") << "1.2.3.4." << "...";
    // A digit is any decimal digit of the BMP; each half of a surrogate pair
    // is a character of its own and no digit.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0669.1.2.3")
                                         << QString::fromUtf8("\u0661\u0669.1.2.3");
    QTest::newRow("three Arabic-Indic digits") << QString::fromUtf8("\u0661\u0669\u0662.1.2.3") << "...";
    QTest::newRow("full-width digit") << QString::fromUtf8("\uFF12.1.2.3") << QString::fromUtf8("\uFF12.1.2.3");
    QTest::newRow("digit beyond the BMP") << QString::fromUtf8("\U0001D7CF.1.2.3") << "...";
    QTest::newRow("lone surrogate") << QString(QChar(0xD835)) + "1.1.2.3" << "...";
}

void TestIpAddrEdit::setText()
{
    QFETCH(QString, text);
    QRXIpAddrEdit edit(nullptr);
    // Filling the edit first makes a refusal visible; without it, a refused text and one that
    // never touched the fields would both read "...".
    edit.SetText(QStringLiteral("9.9.9.9"));
    edit.SetText(text);
    QTEST(edit.GetText(), "result");
}

void TestIpAddrEdit::setTextSignals()
{
    QRXIpAddrEdit edit(nullptr);
    // SIGNAL() connects by signature, so the spies only record if the signal names and the QString
    // argument match exactly.
    QSignalSpy changed(&edit, SIGNAL(TextChangedRequest(QString)));
    QSignalSpy edited(&edit, SIGNAL(TextEditedRequest(QString)));
    edit.SetText(QStringLiteral("10.0.0.1"));
    // One change per field, filled first to last.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("10..."));
    QCOMPARE(changed.at(3).at(0).toString(), QStringLiteral("10.0.0.1"));
    // A programmatic SetText counts as a change, not an edit, so TextEditedRequest must stay
    // silent.
    QCOMPARE(edited.count(), 0);
}

void TestIpAddrEdit::typing_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("focusField");
    QTest::newRow("19 stays") << 0 << "19" << "19..." << 0;
    // The rows expect focus to move once no further digit could keep the octet within 255: after
    // 26, any third digit gives 260 or more, so focus goes to field 1, while 19 and 25 can still
    // grow to 19x or 25x and stay.
    QTest::newRow("26 moves on") << 0 << "26" << "26..." << 1;
    QTest::newRow("25 stays") << 0 << "25" << "25..." << 0;
    QTest::newRow("255 moves on") << 0 << "255" << "255..." << 1;
    QTest::newRow("one digit stays") << 1 << "7" << ".7.." << 1;
    QTest::newRow("third field moves to the fourth") << 2 << "100" << "..100." << 3;
    // The last field has no next field, so even a full octet keeps focus on field 3.
    QTest::newRow("fourth field never moves on") << 3 << "254" << "...254" << 3;
    // The third key is dropped rather than the field cleared, so 25 remains.
    QTest::newRow("over 255 refused") << 0 << "256" << "25..." << 0;
    // The letter is dropped and the digit after it still lands.
    QTest::newRow("letters refused") << 0 << "a1" << "1..." << 0;
}

void TestIpAddrEdit::typing()
{
    QFETCH(int, field);
    QFETCH(QString, keys);
    QRXIpAddrEdit edit(nullptr);
    edit.show();
    // Keystrokes only reach a focused widget of an active window; without the wait, the focus
    // checks below could run before the window can take focus.
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    const auto fields = fieldsOf(edit);
    QCOMPARE(fields.size(), 4);
    fields[field]->setFocus();
    QTRY_VERIFY(fields[field]->hasFocus());
    // The target widget is taken once, before the first key, so every key of the row goes to the
    // starting field even if focus moves.
    QTest::keyClicks(QApplication::focusWidget(), keys);
    QTEST(edit.GetText(), "address");
    QFETCH(int, focusField);
    // QTRY_ polls because the focus move may arrive through the event loop after the last key.
    QTRY_VERIFY(fields[focusField]->hasFocus());
}

void TestIpAddrEdit::fullStop_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("focusField");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("second") << 1 << 2;
    QTest::newRow("third") << 2 << 3;
    QTest::newRow("fourth stays") << 3 << 3;
}

void TestIpAddrEdit::fullStop()
{
    QFETCH(int, field);
    QFETCH(int, focusField);
    QRXIpAddrEdit edit(nullptr);
    // Fields 1 and 2 hold two digits, so the full stop arrives while those fields could still take
    // another digit.
    edit.SetText(QStringLiteral("1.22.33.4"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    const auto fields = fieldsOf(edit);
    fields[field]->setFocus();
    QTRY_VERIFY(fields[field]->hasFocus());
    // With nothing selected, the full stop cannot replace the field's text, so the address check
    // below shows only that the key itself was not inserted.
    fields[field]->deselect();
    QTest::keyClick(fields[field], Qt::Key_Period);
    QTRY_VERIFY(fields[focusField]->hasFocus());
    // The full stop itself is not taken by any field.
    QCOMPARE(edit.GetText(), QStringLiteral("1.22.33.4"));
    // After a move, the new field's whole text is selected so that typing overwrites it; the
    // fourth field has nowhere to go and is not checked.
    if (focusField != field)
        QCOMPARE(fields[focusField]->selectedText(), fields[focusField]->text());
}

void TestIpAddrEdit::signalsWithEmptyFields()
{
    QRXIpAddrEdit edit(nullptr);
    edit.show();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    const auto fields = fieldsOf(edit);
    fields[0]->setFocus();
    QTest::keyClicks(fields[0], QStringLiteral("192"));
    // The spies start after 192 is typed, so only the single key in field 2 is counted.
    QSignalSpy changed(&edit, SIGNAL(TextChangedRequest(QString)));
    QSignalSpy edited(&edit, SIGNAL(TextEditedRequest(QString)));
    fields[2]->setFocus();
    QTest::keyClick(fields[2], Qt::Key_1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(edited.count(), 1);
    // The untouched field 1 stays empty between its dots, and one key yields exactly one change
    // and one edit with the same text.
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("192..1."));
    QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("192..1."));
}

void TestIpAddrEdit::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fieldWidth");
    QTest::newRow("200") << 200 << 50;
    // Fields share the width by integer division: 203 / 4 = 50, with 3 pixels left over at the
    // right, the same as for 200; 321 / 4 = 80.
    QTest::newRow("203 leaves 3 empty") << 203 << 50;
    QTest::newRow("321") << 321 << 80;
}

void TestIpAddrEdit::geometry()
{
    QFETCH(int, width);
    QFETCH(int, fieldWidth);
    QRXIpAddrEdit edit(nullptr);
    QCOMPARE(edit.geometry(), QRect(0, 0, 200, 30));
    edit.resize(width, 34);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    const auto fields = fieldsOf(edit);
    // The dot labels are as wide as a full stop in the edit's font.
    const int dot = edit.fontMetrics().horizontalAdvance(QLatin1Char('.'));
    const auto dots = edit.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(dots.size(), 3);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(fields[i]->geometry(), QRect(i * fieldWidth, 0, fieldWidth, 34));
        QCOMPARE(fields[i]->maxLength(), 3);
        QVERIFY(!fields[i]->hasFrame());
    }
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(dots[i]->text(), QStringLiteral("."));
        // Each dot ends at the right edge of the field before it, overlapping that field by its
        // own width: with fields of 50 and a 4-pixel dot, the first dot starts at x = 46. The dots
        // sit one pixel lower than the fields.
        QCOMPARE(dots[i]->geometry(), QRect((i + 1) * fieldWidth - dot, 1, dot, 34));
    }
}

QTEST_MAIN(TestIpAddrEdit)
#include "tst_ipaddredit.moc"
