/*
 * Tests the framed QRXDialog. Shown embedded, it keeps its own size, with a 41 pixel title label,
 * a 52 pixel button strip and the content box between them, each inset by one pixel. When the
 * global config path points to a folder that does not exist, showing the dialog makes it fill the
 * main width and the desktop height, and moves its parts and any widgets a subclass added into one
 * centred group box. The title label follows the window title before and after showing, and only a
 * language change calls RetranslateMyUi.
 */
#include "qrxconfig.h"
#include "qrxdialog.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

// The library's framed dialog: where its three parts go in both
// presentations, the title strip following the window title, and the
// language-change hook.
class TestDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void embeddedGeometry_data();
    void embeddedGeometry();
    void overlayFromDisk();
    void titleFollowsWindowTitle();
    void languageChangeRetranslates();
    void containerEmbedded();
};

namespace {

// Counts calls of RetranslateMyUi so the test can see which events reach it.
class CountingDialog : public QRXDialog
{
public:
    CountingDialog()
        : QRXDialog(nullptr)
    {
    }
    int retranslations = 0;

protected:
    void RetranslateMyUi() override { ++retranslations; }
};

// Finds a dialog part by object name among all its descendants.
QLabel* part(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QLatin1String(name));
}

int desktopHeight()
{
    return QGuiApplication::primaryScreen()->virtualGeometry().height();
}

} // namespace

void TestDialog::cleanup()
{
    // Runs after each test, so a config path set by one test does not change the next.
    SetGlobalConfigPath(QString());
}

void TestDialog::embeddedGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("shutdown size") << QSize(606, 193);
    QTest::newRow("square") << QSize(400, 400);
    QTest::newRow("wide and low") << QSize(900, 120);
}

void TestDialog::embeddedGeometry()
{
    QFETCH(QSize, size);
    QRXDialog dialog(nullptr);
    dialog.resize(size);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const int w = size.width();
    const int h = size.height();
    QCOMPARE(dialog.size(), size);
    QCOMPARE(part(&dialog, "qrx_dialog_title_label")->geometry(), QRect(1, 1, w - 2, 41));
    // For 606 by 193 the strip starts at 193 - 52 - 1 = 140, keeping the one pixel bottom border.
    QCOMPARE(part(&dialog, "qrx_dialog_buttonbox_bg")->geometry(), QRect(1, h - 52 - 1, w - 2, 52));
    // For 606 by 193 the content starts at y 42 and is 193 - 41 - 52 - 2 = 98 high, where the 2 is
    // the top and bottom one pixel borders.
    QCOMPARE(part(&dialog, "qrx_dialog_contentbox")->geometry(), QRect(1, 42, w - 2, h - 41 - 52 - 2));
    QCOMPARE(dialog.GetTitleHeight(), 41);
    QCOMPARE(dialog.GetBottomWidgetBoxHeight(), 52);
    QVERIFY(qobject_cast<QVBoxLayout*>(dialog.GetContentWidgetBox()->layout()));
    QVERIFY(qobject_cast<QHBoxLayout*>(dialog.GetBottomWidgetBox()->layout()));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!dialog.findChild<QGroupBox*>());
}

void TestDialog::overlayFromDisk()
{
    SetGlobalConfigPath(QStringLiteral("/nonexistent/orbel-config"));
    QRXDialog dialog(nullptr);
    // A child made before show stands for a widget a subclass adds, and it must end up in the
    // group box.
    QLabel* extra = new QLabel(QStringLiteral("subclass widget"), &dialog);
    dialog.resize(606, 193);
    QCOMPARE(dialog.GetContainer(), static_cast<QWidget*>(&dialog));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int mainWidth = QRXConfig::Instance()->GetMainConfig().width;
    QCOMPARE(dialog.geometry(), QRect(0, 0, mainWidth, desktopHeight()));

    QGroupBox* group = dialog.findChild<QGroupBox*>(QStringLiteral("qrxdiglog_groupbox"));
    QVERIFY(group);
    QCOMPARE(dialog.GetContainer(), static_cast<QWidget*>(group));
    // The group box keeps the dialog's requested 606 by 193 and is centred within the full-screen
    // geometry.
    QCOMPARE(group->geometry(),
             QRect((mainWidth - 606) / 2, (desktopHeight() - 193) / 2, 606, 193));
    QCOMPARE(extra->parentWidget(), static_cast<QWidget*>(group));
    QLabel* title = part(&dialog, "qrx_dialog_title_label");
    QCOMPARE(title->parentWidget(), static_cast<QWidget*>(group));
    QCOMPARE(title->geometry(), QRect(1, 1, 604, 41));
    QCOMPARE(part(&dialog, "qrx_dialog_buttonbox_bg")->geometry(), QRect(1, 140, 604, 52));
    QCOMPARE(part(&dialog, "qrx_dialog_contentbox")->geometry(), QRect(1, 42, 604, 98));

    // The group box follows its own resizes.
    group->resize(700, 300);
    // After the resize to 700 by 300, the strip moves to y 300 - 52 - 1 = 247 and widens to 700 -
    // 2 = 698.
    QCOMPARE(part(&dialog, "qrx_dialog_buttonbox_bg")->geometry(), QRect(1, 247, 698, 52));

    dialog.hide();
    // Showing a second time must reuse the group box, not add another.
    dialog.show();
    QCOMPARE(dialog.findChildren<QGroupBox*>().size(), 1);
}

void TestDialog::titleFollowsWindowTitle()
{
    QRXDialog dialog(nullptr);
    QLabel* title = part(&dialog, "qrx_dialog_title_label");
    dialog.setWindowTitle(QStringLiteral("before show"));
    QCOMPARE(title->text(), QStringLiteral("before show"));
    dialog.resize(300, 200);
    dialog.show();
    dialog.setWindowTitle(QStringLiteral("after show"));
    QCOMPARE(title->text(), QStringLiteral("after show"));
}

void TestDialog::languageChangeRetranslates()
{
    CountingDialog dialog;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    QCOMPARE(dialog.retranslations, 1);
    QEvent other(QEvent::FontChange);
    QCoreApplication::sendEvent(&dialog, &other);
    QCOMPARE(dialog.retranslations, 1);
}

void TestDialog::containerEmbedded()
{
    QRXDialog dialog(nullptr);
    QCOMPARE(dialog.GetContainer(), static_cast<QWidget*>(&dialog));
    dialog.resize(300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.GetContainer(), static_cast<QWidget*>(&dialog));
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
