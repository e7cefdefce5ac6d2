/*
 * Opens QRXMessageBox through its static functions and through a box built directly, then inspects
 * the dialog while it is open. The static calls only return once the box is closed, so a
 * ModalBoxWatcher is handed a callback. The callback receives the dialog, copies what the test
 * needs into locals captured by reference, and clicks a button to end it. The assertions run after
 * the call returns, and waitAllAnswered confirms that the callback ran. The box's parts are found
 * by object name, such as qt_msgbox_title_label and qt_msgbox_buttonbox.
 */
#include "qrxmessagebox.h"

#include "modalboxwatcher.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The library's message box: the four kinds, which button is the default,
// what the static functions return, and the geometry of a shown box.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void geometry();
    void longTitleWraps();
    void serverTextIsPlain();
};

namespace {

using BoxFunction = QMessageBox::StandardButton (*)(QWidget*, const QString&, const QString&,
                                                    QMessageBox::StandardButtons, QMessageBox::StandardButton);

// Snapshot of the open box, filled inside the callback and checked after the static function
// returns.
struct Look
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QList<QMessageBox::StandardButton> buttons;
    // Set if any button could take keyboard focus; kinds expects that none can.
    bool anyFocus = false;
    bool frameless = false;
    QString title;
};

} // namespace

// The three enum types need metatype declarations so they can be stored in QTest data columns and
// fetched with QFETCH.
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::Icon)

void TestMessageBox::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
    QTest::addColumn<QMessageBox::StandardButton>("click");
    QTest::addColumn<QMessageBox::Icon>("icon");
    // expectedDefault is the button the box marks as its default; NoButton means none is marked.
    QTest::addColumn<QMessageBox::StandardButton>("expectedDefault");

    const auto okCancel = QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // With no default given, the first button with the accept role becomes the default, which is
    // Ok here.
    QTest::newRow("information: first accepting button is the default")
        << "information" << okCancel << QMessageBox::NoButton << QMessageBox::Ok << QMessageBox::Information
        << QMessageBox::Ok;
    // A given default wins, even though Cancel is added after Ok.
    QTest::newRow("given default although added later")
        << "information" << okCancel << QMessageBox::Cancel << QMessageBox::Cancel << QMessageBox::Information
        << QMessageBox::Cancel;
    QTest::newRow("critical") << "critical" << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::NoButton
                              << QMessageBox::Ok << QMessageBox::Critical << QMessageBox::Ok;
    // Yes has the yes role, not the accept role.
    QTest::newRow("question: Yes and No, no default")
        << "question" << QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No) << QMessageBox::NoButton
        << QMessageBox::No << QMessageBox::Question << QMessageBox::NoButton;
    // Retry carries the accept role, so it becomes the default and Abort does not.
    QTest::newRow("warning: Retry accepts")
        << "warning" << QMessageBox::StandardButtons(QMessageBox::Retry | QMessageBox::Abort) << QMessageBox::NoButton
        << QMessageBox::Abort << QMessageBox::Warning << QMessageBox::Retry;
    // A default that is not among the buttons leaves the box with no default at all, not with the
    // accept-role Ok.
    QTest::newRow("default not among the buttons")
        << "warning" << okCancel << QMessageBox::Yes << QMessageBox::Ok << QMessageBox::Warning << QMessageBox::NoButton;
}

void TestMessageBox::kinds()
{
    QFETCH(QString, kind);
    QFETCH(QMessageBox::StandardButtons, buttons);
    QFETCH(QMessageBox::StandardButton, defaultButton);
    QFETCH(QMessageBox::StandardButton, click);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButton, expectedDefault);

    const QHash<QString, BoxFunction> functions = {
        { "critical", &QRXMessageBox::critical },
        { "information", &QRXMessageBox::information },
        { "question", &QRXMessageBox::question },
        { "warning", &QRXMessageBox::warning },
    };

    Look look;
    ModalBoxWatcher watcher;
    watcher.answerDialog([&look, click](QDialog* dialog) {
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(qobject_cast<QRXMessageBox*>(dialog));
        look.icon = box->icon();
        // defaultButton() is null when no default is set; that case maps to NoButton instead of
        // being passed to standardButton().
        look.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        for (QAbstractButton* b : box->buttons()) {
            look.buttons.append(box->standardButton(b));
            look.anyFocus = look.anyFocus || b->focusPolicy() != Qt::NoFocus;
        }
        look.frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
        look.title = box->findChild<QLabel*>("qt_msgbox_title_label")->text();
        // Clicking closes the box, and the clicked button is what the static function returns.
        box->button(click)->click();
    });

    // The kind names the static function to call; all four share the BoxFunction signature, so the
    // table can hold them as plain pointers.
    const QMessageBox::StandardButton result = functions.value(kind)(nullptr, "标题", "正文", buttons, defaultButton);
    // Fails if the box never appeared, which would otherwise leave look at its default values.
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(result, click);
    QCOMPARE(look.icon, icon);
    QCOMPARE(look.defaultButton, expectedDefault);
    QVERIFY(!look.anyFocus);
    QVERIFY(look.frameless);
    QCOMPARE(look.title, QString("标题"));
    QList<QMessageBox::StandardButton> expected;
    // Builds the expected list by walking each single-bit StandardButton from FirstButton to
    // LastButton: Ok | Cancel yields Ok and Cancel. The check below ignores order, since the box
    // may lay the buttons out in another order.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1)
        if (buttons & mask)
            expected.append(QMessageBox::StandardButton(mask));
    QCOMPARE(look.buttons.size(), expected.size());
    for (QMessageBox::StandardButton b : expected)
        QVERIFY(look.buttons.contains(b));
}

void TestMessageBox::geometry()
{
    QRect window;
    QRect group;
    QSize title;
    QSize strip;
    QList<int> buttonWidths;
    QPoint buttonBoxPos;
    ModalBoxWatcher watcher;
    watcher.answerDialog([&](QDialog* box) {
        // The layouts run on posted requests: deliver them, nothing else.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window = box->geometry();
        group = box->findChild<QGroupBox*>("qt_msgbox_groupbox")->geometry();
        title = box->findChild<QLabel*>("qt_msgbox_title_label")->size();
        strip = box->findChild<QLabel*>("qt_msgbox_buttonbox_bg")->size();
        QDialogButtonBox* buttons = box->findChild<QDialogButtonBox*>("qt_msgbox_buttonbox");
        buttonBoxPos = buttons->pos();
        QCOMPARE(buttons->parentWidget()->objectName(), QString("qt_msgbox_buttonbox_bg"));
        for (QAbstractButton* b : buttons->buttons())
            buttonWidths.append(b->width());
        buttons->buttons().first()->click();
    });
    QRXMessageBox::information(nullptr, "Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(watcher.waitAllAnswered());

    // Main width 1024 and message box 600 x 300 in the embedded configuration.
    const int desktop = QGuiApplication::primaryScreen()->virtualGeometry().height();
    // The box window spans the main width and the full desktop height, with the group centred
    // inside it: (1024 - 600) / 2 = 212 horizontally and (desktop - 300) / 2 vertically.
    QCOMPARE(window, QRect(0, 0, 1024, desktop));
    QCOMPARE(group, QRect(212, (desktop - 300) / 2, 600, 300));
    // The title and the button strip are both 598 wide, two less than the group.
    QCOMPARE(title, QSize(598, 41));
    QCOMPARE(strip, QSize(598, 52));
    // The button box sits at the origin of the strip, which the callback confirmed is its parent.
    QCOMPARE(buttonBoxPos, QPoint(0, 0));
    QCOMPARE(buttonWidths, (QList<int>{ 149, 149 }));
}

void TestMessageBox::longTitleWraps()
{
    QRXMessageBox box(QMessageBox::Warning, QString(200, QLatin1Char('x')), "Text", QMessageBox::Ok);
    // A box built directly gets its layout through this explicit call, made before it is shown.
    box.ChangeMessageBoxLayout(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* title = box.findChild<QLabel*>("qt_msgbox_title_label");
    QVERIFY(title->wordWrap());
    // Two hundred characters would be far wider than 598 pixels; with word wrap the label keeps
    // its fixed size instead of widening.
    QCOMPARE(title->width(), 598);
    QCOMPARE(title->height(), 41);
    box.close();
}

void TestMessageBox::serverTextIsPlain()
{
    Qt::TextFormat format = Qt::AutoText;
    ModalBoxWatcher watcher;
    watcher.answerDialog([&format](QDialog* dialog) {
        format = dialog->findChild<QLabel*>("qt_msgbox_label")->textFormat();
        qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
    });
    // Markup in the message must reach the label as plain text, so the tag is shown as characters
    // and not read as an image.
    QRXMessageBox::critical(nullptr, "Title", "<img src=\"http://example.invalid/x.png\">");
    QVERIFY(watcher.waitAllAnswered());
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
